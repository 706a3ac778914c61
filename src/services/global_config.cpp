// GlobalConfig: load, fetch, store. Only a 2xx JSON reply of the reply's shape replaces anything.
#include "services/global_config.h"

#include "platform/http.h"
#include "platform/log.h"
#include "platform/record_file.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "services/app_info.h"
#include "services/game_config_key.h"

namespace tw {
namespace {

constexpr size_t kMaxReplyBytes = 1024 * 1024;
constexpr size_t kMaxLoggedBody = 4096;

// The reply, when it has the shape that counts; a page of some proxy, an error reply, or a reply with
// a member of the wrong type does not, and counts as no reply: taking it member by member would put
// defaults in place of the values the player's configuration holds.
std::optional<ResponseModel> ParseReply(const std::string& body) {
  auto json = ParseJson(body);
  if (!json || !json->is_object()) return std::nullopt;
  auto data = json->find("data");
  if (data == json->end() || !data->is_object()) return std::nullopt;
  ResponseModel model;
  if (!ReadConfig(*json, model)) return std::nullopt;
  return model;
}

}  // namespace

GlobalConfig::GlobalConfig() : timeoutSeconds_(GameConfigKey::kTimeOut) {}

// The HTTP worker is joined here, before the members its transfers could touch go away.
GlobalConfig::~GlobalConfig() { http_.reset(); }

std::string GlobalConfig::FilePath() const { return Resources::PersistentDataPath() + localPath; }

void GlobalConfig::Init() {
  Log::Info("GlobalConfig InitData");
  GlobalConfigModel stored;
  // A damaged file is moved aside by the codec and counts as absent.
  if (RecordFile::Load(FilePath(), stored) == LoadResult::Loaded) {
    data = std::move(stored);
    return;
  }
  data = GlobalConfigModel{};
  responseModel = ResponseModel{};
  FromJsonObjOverWriteInstance(responseModel.data);
}

void GlobalConfig::FromJsonObjOverWriteInstance(const ResponseDataModel& dataModel) {
  data.ms = dataModel.ms;
  data.gameConfig = dataModel.game;
  data.iapDiamonds = dataModel.iap_diamonds;
  data.iapVipConfig = dataModel.vip_config;
  Log::Info("ms " + data.ms);
}

const GameConfigModel& GlobalConfig::GetGameConfig() { return instance().data.gameConfig; }

std::string GlobalConfig::ConfigUrl(const std::string& media, const std::string& status) {
  return GameConfigKey::kAPIURL() + "/configs?media=" + HttpClient::Escape(media) +
         "&status=" + HttpClient::Escape(status);
}

void GlobalConfig::UpdateConfig(std::function<void()> completion) {
  if (isRequesting) return;
  isRequesting = true;
  Log::Info("Update Config");

  std::string url = ConfigUrl(SettingsStore::GetString(GameConfigKey::kAppsflyerMedia),
                              SettingsStore::GetString(GameConfigKey::kAppsflyerStatus));
  std::string agent = AppInfo::instance().kUserAgent();
  Log::Info("GET " + url);
  Log::Info("User-Agent " + agent);

  HttpRequest request;
  request.url = url;
  request.headers = {{"User-Agent", agent}};
  request.timeoutSeconds = timeoutSeconds_;
  request.maxBodyBytes = kMaxReplyBytes;
  if (!http_) http_ = std::make_unique<HttpClient>();
  std::weak_ptr<int> alive = alive_;
  http_->Get(std::move(request), [this, alive, completion = std::move(completion)](const HttpResponse& r) {
    if (alive.expired()) return;
    OnReply(r, completion);
  });
}

void GlobalConfig::OnReply(const HttpResponse& response, const std::function<void()>& completion) {
  if (response.networkError) {
    Log::Info("Update Config Error: " + response.error);
  } else if (!response.Ok()) {
    Log::Info("Update Config Error: HTTP " + std::to_string(response.status));
  } else {
    Log::Info("Response: " + (response.body.size() > kMaxLoggedBody
                                  ? response.body.substr(0, kMaxLoggedBody) + "..."
                                  : response.body));
    if (auto reply = ParseReply(response.body)) {
      responseModel = std::move(*reply);
      FromJsonObjOverWriteInstance(responseModel.data);
      if (!RecordFile::Save(FilePath(), data)) Log::Error("GlobalConfig: cannot store the configuration");
    } else {
      Log::Info("Update Config Error: the reply is not a configuration");
    }
  }
  std::weak_ptr<int> alive = alive_;
  if (completion) completion();
  OnConfigFinish.Raise();
  if (!alive.expired()) isRequesting = false;  // a handler may have reset the managers
}

}  // namespace tw
