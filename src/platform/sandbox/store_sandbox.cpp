// The store sandbox: settings file, ledger, signed receipts and the store sheet.
#include "platform/sandbox/store_sandbox.h"

#include <limits>
#include <random>
#include <sstream>

#include "platform/app_settings.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/hash.h"
#include "platform/log.h"
#include "platform/main_queue.h"
#include "platform/record_file.h"
#include "platform/resources.h"

namespace tw {
namespace {

// Plays the part of a platform store on the local machine, keeping its state in a JSON ledger.
// Initialize reads settings and ledger and delivers what is still due; InitiatePurchase goes
// through the sheet or straight to Approve, which saves an entry before Deliver hands the listener
// a signed receipt. An entry goes from "deferred" to "open" at a later start, and from "open" to
// "finished" once the purchase is confirmed. Listener calls are made from MainQueue jobs, which
// first check a weak copy of alive_, so a job that outlives the sandbox does nothing.
constexpr int kSheetSortingOrder = 30000;  // above every game canvas and the pop-up layer

// Texts of the settings and the ledger are ids, modes and labels; a longer one is taken as absent.
constexpr size_t kMaxTextBytes = 256;
// The Google receipt multiplies the time by 1000; at this bound that is about 3.3e13, far within
// int64_t.
constexpr int64_t kMaxTime = 32503680000;  // 3000-01-01

// A missing file is normal and stays silent; an unreadable, malformed or non-object one is logged.
// Callers get nullopt in all these cases and carry on as if there were no file.
std::optional<Json> ReadJsonFile(const std::string& path) {
  std::string why;
  auto text = ReadFileText(path, &why);
  if (!text) {
    if (why != "missing") Log::Error("store sandbox: " + path + " " + why + "; ignored");
    return std::nullopt;
  }
  auto j = ParseJson(*text, &why);
  if (!j || !j->is_object()) {
    Log::Error("store sandbox: " + path + (j ? std::string(" is not a JSON object") : ": " + why) +
               "; ignored");
    return std::nullopt;
  }
  return j;
}

// A value of the wrong type counts as absent, just like one that is too long. The limit is in
// bytes, and a text of exactly 256 still passes.
std::string Str(const Json& j, const char* key, const std::string& fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() && it->get_ref<const std::string&>().size() <= kMaxTextBytes
             ? it->get<std::string>()
             : fallback;
}

// The part after the last dot, which lets settings use short names: "shop.coins.small" gives
// "small". An id without a dot is returned whole.
std::string Suffix(const std::string& id) {
  auto dot = id.rfind('.');
  return dot == std::string::npos ? id : id.substr(dot + 1);
}

std::string NewAccountId() {
  // Transaction ids must differ between accounts (data folders), not follow the game's seed.
  std::random_device rd;
  // Two random numbers in hex without padding, so the length varies from one account to another.
  std::ostringstream ss;
  ss << std::hex << rd() << rd();
  return ss.str();
}

// The type is stored as the enumerator's number, so renumbering ProductType would change the
// meaning of ledgers already on disk. The key names must match those in EntryFrom.
Json ToJson(const StoreSandbox::LedgerEntry& e) {
  return {{"transaction_id", e.transactionID},
          {"product_id", e.productID},
          {"type", static_cast<int>(e.type)},
          {"time", e.time},
          {"state", e.state}};
}

// An entry without a transaction id or product id is dropped, as it could be neither found nor
// delivered. One without a state counts as "open", so the next start delivers it rather than
// losing a purchase.
std::optional<StoreSandbox::LedgerEntry> EntryFrom(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  StoreSandbox::LedgerEntry e;
  e.transactionID = Str(j, "transaction_id", "");
  e.productID = Str(j, "product_id", "");
  e.state = Str(j, "state", "open");
  if (auto t = j.find("type"); t != j.end() && t->is_number_integer())
    e.type = static_cast<ProductType>(t->get<int>());
  // Unix seconds of this millennium or the next: the Google form counts them in milliseconds.
  if (auto t = j.find("time");
      t != j.end() && t->is_number_integer() && t->get<int64_t>() >= 0 && t->get<int64_t>() <= kMaxTime)
    e.time = t->get<int64_t>();
  if (e.transactionID.empty() || e.productID.empty()) return std::nullopt;
  return e;
}

// The receipt form: the setting "receipt_form" ("apple", "google"), else the platform's.
bool AppleForm() {
  // Any word other than the two form names, "auto" included, leaves the choice to the device. The
  // settings are read again on each call, so an edit takes effect without a restart.
  std::string form = Str(StoreSandbox::Settings(), "receipt_form", "auto");
  return form == "apple" || (form != "google" && Device::IsIPhone());
}

// Asking for the persistent folder also creates it when needed.
std::string LedgerPath() { return Resources::PersistentDataPath() + StoreSandbox::kLedgerFile; }

Node* AddText(Node* parent, const char* name, const std::string& value, float size, Color color, Vec2 pos,
              Vec2 box, const char* font = "regular") {
  Node* n = parent->CreateChild(name);
  n->position = pos;
  n->size = box;
  n->text.emplace();
  n->text->value = value;
  n->text->fontSize = size;
  n->text->font = font;
  n->text->color = color;
  return n;
}

// The listener is stored in the node, so whatever it captures has to stay valid for as long as the
// button can be pressed.
Node* AddButton(Node* parent, const char* name, const std::string& label, Color fill, Color ink, Vec2 pos,
                std::function<void()> onClick) {
  Node* b = parent->CreateChild(name);
  b->position = pos;
  b->size = {520, 96};
  b->picture.emplace();
  b->picture->sprite = "shape/round_rect";
  b->picture->type = PictureType::Sliced;
  b->picture->color = fill;
  b->button.emplace();
  b->button->AddListener(std::move(onClick));
  AddText(b, "Label", label, 40, ink, {0, 0}, {500, 90}, "bold");
  return b;
}

}  // namespace

StoreSandbox::StoreSandbox() = default;

// The sheet's buttons hold listeners that capture this, so the canvas must not outlive the
// sandbox. A canvas that is already gone gives null here.
StoreSandbox::~StoreSandbox() {
  if (Node* c = canvas_.get()) c->DestroyImmediate();
}

// The file in the persistent folder is read second and wins, key by key at the top level. Nested
// values are replaced whole: if the shipped "products" lists two items and the player's file lists
// one, the result has one.
Json StoreSandbox::Settings() {
  Json merged = Json::object();
  for (const std::string& path :
       {Resources::PathOf(kSettingsFile), Resources::PersistentDataPath() + "/" + kSettingsFile}) {
    if (path.empty()) continue;
    if (auto j = ReadJsonFile(path))
      for (auto it = j->begin(); it != j->end(); ++it) merged[it.key()] = std::move(it.value());
  }
  return merged;
}

// Reads from disk and leaves ledger_ alone. Entries that do not parse are skipped one by one, so a
// bad one does not cost the others; the order of the file is kept.
std::vector<StoreSandbox::LedgerEntry> StoreSandbox::ReadLedger() {
  std::vector<LedgerEntry> out;
  auto j = ReadJsonFile(LedgerPath());
  if (!j) return out;
  if (auto list = j->find("transactions"); list != j->end() && list->is_array())
    for (const auto& e : *list)
      if (auto entry = EntryFrom(e)) out.push_back(*entry);
  return out;
}

// The line breaks keep the fields apart: without them, product "ab" with transaction "c" would
// sign the same text as "a" with "bc". The time is in seconds, and whoever checks the signature
// has to build exactly this text.
std::string StoreSandbox::SignedMessage(const std::string& productID, const std::string& transactionID,
                                        int64_t time) {
  return productID + "\n" + transactionID + "\n" + std::to_string(time);
}

// The signature covers the three values through SignedMessage, not the JSON text, so key order and
// spacing in the token do not matter to it.
std::string StoreSandbox::MakeSignedToken(const LedgerEntry& e, const std::string& key) {
  Json token = {{"product_id", e.productID},
                {"transaction_id", e.transactionID},
                {"purchase_time", e.time},
                {"signature", HmacSha256Hex(key, SignedMessage(e.productID, e.transactionID, e.time))}};
  return Base64Encode(token.dump());
}

// Both forms carry the same token. The Apple form has it directly as Payload; the Google form puts
// it inside an order, which is itself a JSON string within the Payload string, so a reader has to
// parse three times to reach it.
std::string StoreSandbox::MakeReceipt(const LedgerEntry& e, bool appleForm, const std::string& key) {
  std::string token = MakeSignedToken(e, key);
  Json receipt = {{"TransactionID", e.transactionID}};
  if (appleForm) {
    receipt["Store"] = "AppleAppStore";
    receipt["Payload"] = token;
  } else {
    // This time is in milliseconds while the one inside the token stays in seconds: 1700000000
    // becomes 1700000000000 here.
    Json inner = {{"orderId", e.transactionID}, {"packageName", Device::BundleId()},
                  {"productId", e.productID},   {"purchaseTime", e.time * 1000},
                  {"purchaseState", 0},         {"purchaseToken", token}};
    // Dumped once and kept, because the signature is over these exact bytes; the same string has
    // to go into the payload.
    std::string json = inner.dump();
    receipt["Store"] = "GooglePlay";
    receipt["Payload"] = Json{{"json", json}, {"signature", Base64Encode(HmacSha256Hex(key, json))}}.dump();
  }
  return receipt.dump();
}

bool StoreSandbox::LoadLedger() {
  // Starts from an empty ledger, so nothing of an earlier load survives when the file is missing
  // or a field is rejected.
  ledger_ = Ledger{};
  if (auto j = ReadJsonFile(LedgerPath())) {
    ledger_.account = Str(*j, "account", "");
    // A number the next purchase could not count on from is no number of ours.
    if (auto n = j->find("next"); n != j->end() && n->is_number_integer() && n->get<int64_t>() > 0 &&
                                  n->get<int64_t>() < std::numeric_limits<int64_t>::max())
      ledger_.next = n->get<int64_t>();
    ledger_.entries = ReadLedger();
  }
  // A new account is written with its first purchase.
  if (ledger_.account.empty()) ledger_.account = NewAccountId();
  return true;
}

// Rewrites the whole file, finished entries included, since restoring depends on them. False means
// that the write failed; Approve then takes its entry back.
bool StoreSandbox::SaveLedger() {
  Json list = Json::array();
  for (const auto& e : ledger_.entries) list.push_back(ToJson(e));
  Json doc = {{"account", ledger_.account}, {"next", ledger_.next}, {"transactions", list}};
  return RecordFile::WriteAtomically(LedgerPath(), doc.dump(1));
}

// The pointer goes into the entries vector and is good only until an entry is added. Code that
// waits for a queued job therefore keeps the transaction id and searches again.
StoreSandbox::LedgerEntry* StoreSandbox::FindEntry(const std::string& transactionID) {
  for (auto& e : ledger_.entries)
    if (e.transactionID == transactionID) return &e;
  return nullptr;
}

StoreProduct* StoreSandbox::Product(const std::string& id) {
  for (auto& p : products_)
    if (p.definition.id == id) return &p;
  return nullptr;
}

const StoreProduct* StoreSandbox::WithID(const std::string& id) const {
  for (const auto& p : products_)
    if (p.definition.id == id) return &p;
  return nullptr;
}

// A call while starting or once ready is ignored, its listener and products included. After a
// failed start both flags are false, so the caller may try again.
void StoreSandbox::Initialize(StoreListener* listener, std::vector<ProductDefinition> products) {
  if (initializing_ || ready_) return;
  initializing_ = true;
  listener_ = listener;
  // The job captures a bare this; the weak pointer tells it whether the sandbox still exists when
  // the queue gets to it.
  std::weak_ptr<int> alive = alive_;
  MainQueue::Post([this, alive, products = std::move(products)] {
    if (alive.expired()) return;
    initializing_ = false;
    Json settings = Settings();
    if (Str(settings, "initialize", "ready") == "fail") {
      if (listener_) listener_->OnInitializeFailed(InitializationFailureReason::PurchasingUnavailable);
      return;
    }
    LoadLedger();
    Json unavailable = settings.value("unavailable", Json::array());
    Json known = settings.value("products", Json::object());
    products_.clear();
    for (const auto& d : products) {
      StoreProduct p;
      p.definition = d;
      p.availableToPurchase = true;
      if (unavailable.is_array())
        for (const auto& u : unavailable)
          if (u.is_string() && (u == d.id || u == Suffix(d.id))) p.availableToPurchase = false;
      // The full id is tried first, then its last part, then an empty object. A product that the
      // settings do not mention is still sold, under its short name and at the default price.
      Json info =
          known.is_object() ? known.value(d.id, known.value(Suffix(d.id), Json::object())) : Json::object();
      if (!info.is_object()) info = Json::object();
      p.title = Str(info, "title", Suffix(d.id));
      p.priceString = Str(info, "price", "$0.99");
      products_.push_back(std::move(p));
    }
    // Set before the callback, so the listener finds the store ready inside OnInitialized.
    ready_ = true;
    if (listener_) listener_->OnInitialized();
    // Purchases paid for but not finished, and approvals that were deferred, arrive now.
    bool changed = false;
    // Ids are gathered first so that the changed states are saved before the first delivery is
    // posted.
    std::vector<std::string> due;
    for (auto& e : ledger_.entries) {
      // A purchase made in "pending" mode was saved as "deferred"; becoming "open" here makes it
      // due in the same pass.
      if (e.state == "deferred") {
        e.state = "open";
        changed = true;
      }
      if (e.state == "open") due.push_back(e.transactionID);
      // Google Play hands the owned products to every start (there is no restore button there).
      else if (!AppleForm() && e.state == "finished" && e.type != ProductType::Consumable)
        due.push_back(e.transactionID);
    }
    if (changed) SaveLedger();
    for (const auto& t : due) Deliver(t);
  });
}

// Another listener's call changes nothing. Jobs already queued look at listener_ when they run, so
// after this they deliver nothing, and an open entry waits in the ledger for the next start.
void StoreSandbox::Detach(StoreListener* listener) {
  if (listener_ == listener) listener_ = nullptr;
}

// Posted rather than called, so the listener never hears of a failure before InitiatePurchase has
// returned.
void StoreSandbox::Fail(const std::string& id, PurchaseFailureReason reason) {
  std::weak_ptr<int> alive = alive_;
  MainQueue::Post([this, alive, id, reason] {
    if (alive.expired() || !listener_) return;
    StoreProduct p;
    // For an id outside the catalogue the listener gets an otherwise blank product that carries
    // just the id.
    if (const StoreProduct* known = WithID(id)) p = *known;
    p.definition.id = id;
    listener_->OnPurchaseFailed(p, reason);
  });
}

void StoreSandbox::InitiatePurchase(const std::string& id) {
  const StoreProduct* p = WithID(id);
  if (!ready_ || !p || !p->availableToPurchase) {
    Fail(id,
         ready_ ? PurchaseFailureReason::ProductUnavailable : PurchaseFailureReason::PurchasingUnavailable);
    return;
  }
  // Set while the sheet is up, and after a "pending" purchase for the rest of the run.
  if (inFlight_) {
    Fail(id, PurchaseFailureReason::ExistingPurchasePending);
    return;
  }
  Json settings = Settings();
  std::string mode = Str(settings, "purchase", "ask");
  if (mode == "ask") {
    // The sheet needs a scene to live in, and ShowSheet uses the current engine without checking.
    if (!Engine::Current()) {
      Fail(id, PurchaseFailureReason::PurchasingUnavailable);
      return;
    }
    inFlight_ = id;
    ShowSheet(*p);
  } else if (mode == "cancel") {
    Fail(id, PurchaseFailureReason::UserCancelled);
  } else if (mode == "fail") {
    Fail(id, PurchaseFailureReasonFrom(Str(settings, "failure_reason", "PaymentDeclined")));
  } else {
    // Any other mode approves at once; Approve itself treats "pending" and "twice" specially.
    Approve(id, mode);
  }
}

void StoreSandbox::Approve(const std::string& id, const std::string& mode) {
  StoreProduct* p = Product(id);
  if (!p) return;
  LedgerEntry e;
  char number[16];
  // Padded to six digits: account "ab12" with next at 7 gives "ab12-000007", and the counter moves
  // on to 8.
  std::snprintf(number, sizeof number, "%06lld", static_cast<long long>(ledger_.next));
  e.transactionID = ledger_.account + "-" + number;
  e.productID = id;
  e.type = p->definition.type;
  e.time = WallClock::UnixNow();
  e.state = mode == "pending" ? "deferred" : "open";
  ++ledger_.next;
  ledger_.entries.push_back(e);
  // Paid for: on disk before the game hears of it, as the store's servers would have it.
  if (!SaveLedger()) {
    // The entry is taken back so that memory agrees with the disk. The counter is not, so this run
    // does not use the number again.
    ledger_.entries.pop_back();
    Fail(id, PurchaseFailureReason::Unknown);
    return;
  }
  if (mode == "pending") {
    inFlight_ = id;  // nothing more this run; approved at the next start
    return;
  }
  Deliver(e.transactionID);
  // A second delivery with the same transaction id, whatever state the first one left the entry
  // in; the listener has to recognise the repeat.
  if (mode == "twice") Deliver(e.transactionID);
}

// Looks the entry up when the job runs and does not ask for its state, which is what lets
// RestoreTransactions send finished entries again.
void StoreSandbox::Deliver(const std::string& transactionID) {
  std::weak_ptr<int> alive = alive_;
  MainQueue::Post([this, alive, transactionID] {
    if (alive.expired() || !listener_) return;
    LedgerEntry* e = FindEntry(transactionID);
    StoreProduct* p = e ? Product(e->productID) : nullptr;
    if (!e) return;
    StoreProduct delivered;
    if (p) delivered = *p;
    // The id and type come from the ledger, so a purchase still arrives whole enough to be granted
    // when its product has left the catalogue.
    delivered.definition.id = e->productID;
    delivered.definition.type = e->type;
    delivered.transactionID = e->transactionID;
    const bool apple = AppleForm();
    std::string key = AppSettings::Get(kSigningKeySetting);
    if (key.empty())
      Log::Error(std::string("store sandbox: the setting ") + kSigningKeySetting + " is empty");
    delivered.receipt = MakeReceipt(*e, apple, key);
    // Any other result leaves the entry open, to be delivered at the next start unless the game
    // confirms it earlier. The id is passed on, not e, because the listener may have started a
    // purchase and so moved the entries.
    if (listener_->ProcessPurchase(delivered) == PurchaseProcessingResult::Complete)
      ConfirmPendingPurchase(transactionID);
  });
}

// Acts on open entries alone, so confirming a restored or repeated delivery changes nothing and
// writes no file.
void StoreSandbox::ConfirmPendingPurchase(const std::string& transactionID) {
  LedgerEntry* e = FindEntry(transactionID);
  if (!e || e->state != "open") return;
  e->state = "finished";
  SaveLedger();
}

// Consumables are left out because they are used up, and open entries because they are not
// restored purchases but unfinished ones. The result goes through the queue in both branches, so
// done never runs inside this call.
void StoreSandbox::RestoreTransactions(std::function<void(bool success)> done) {
  if (!ready_) {
    std::weak_ptr<int> alive = alive_;
    MainQueue::Post([alive, done] {
      if (!alive.expired() && done) done(false);
    });
    return;
  }
  for (const auto& e : ledger_.entries)
    if (e.type != ProductType::Consumable && e.state == "finished") Deliver(e.transactionID);
  std::weak_ptr<int> alive = alive_;
  MainQueue::Post([alive, done] {
    if (!alive.expired() && done) done(true);
  });
}

void StoreSandbox::ShowSheet(const StoreProduct& product) {
  Scene& scene = Engine::Current()->scene();
  // The canvas is built once and reused; CloseSheet empties and hides it, so the shade and the
  // sheet are made anew each time.
  Node* canvas = canvas_.get();
  if (!canvas) {
    canvas = scene.CreateCanvas("StoreSheetCanvas", kSheetSortingOrder);
    canvas_ = canvas;
  }
  canvas->SetActive(true);
  // The shade covers the whole screen and takes every touch while the sheet is up.
  Node* shade = canvas->CreateChild("Shade");
  shade->anchorMin = {0, 0};
  shade->anchorMax = {1, 1};
  shade->size = {0, 0};
  shade->picture.emplace();
  shade->picture->color = Color::Rgb(0x000000, 0.55f);

  Node* sheet = canvas->CreateChild("Sheet");
  sheet_ = sheet;
  // Anchor and pivot are both at the bottom centre, so the sheet rests on the lower edge at any
  // screen size.
  sheet->anchorMin = sheet->anchorMax = {0.5f, 0.f};
  sheet->pivot = {0.5f, 0.f};
  sheet->position = {0, 0};
  sheet->size = {720, 560};
  sheet->picture.emplace();
  sheet->picture->sprite = "shape/round_rect_large";
  sheet->picture->type = PictureType::Sliced;
  sheet->picture->color = Color::Rgb(0xf4f4f6);
  const Color ink = Color::Rgb(0x1c1c1e), grey = Color::Rgb(0x6e6e73);
  AddText(sheet, "Store", "Sandbox Store", 30, grey, {0, 220}, {660, 44});
  AddText(sheet, "Title", product.title, 44, ink, {0, 160}, {660, 60}, "bold");
  AddText(sheet, "Price", product.priceString, 40, ink, {0, 100}, {660, 54});
  AddText(sheet, "Note", "Test purchase: no money is charged", 26, grey, {0, 46}, {660, 40});
  // Copied, because the listeners run long after this call and must not depend on the product
  // reference.
  const std::string id = product.definition.id;
  // Closing comes first, as it clears inFlight_ for the next purchase. The mode "ask" means
  // neither "pending" nor "twice" to Approve: the entry is open and delivered once.
  AddButton(sheet, "Buy", "Buy", Color::Rgb(0x0a84ff), Color::White(), {0, -60}, [this, id] {
    CloseSheet();
    Approve(id, "ask");
  });
  // Cancelling never reaches Approve, so the ledger gets no entry and no number is used.
  AddButton(sheet, "Cancel", "Cancel", Color::Rgb(0xe5e5ea), Color::Rgb(0x0a84ff), {0, -180}, [this, id] {
    CloseSheet();
    Fail(id, PurchaseFailureReason::UserCancelled);
  });
}

// Ends the purchase in flight as well as the display. The canvas itself stays, hidden, so its
// shade no longer takes touches.
void StoreSandbox::CloseSheet() {
  inFlight_.reset();
  if (Node* c = canvas_.get()) {
    c->DestroyChildren();
    c->SetActive(false);
  }
  sheet_.reset();
}

}  // namespace tw
