// The order store on SQLite (one connection, write-ahead log) and on PostgreSQL (a connection pool).
#include "order_store.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tw::server {
namespace {

// Keeps each accepted order as one row under its transaction id and leaves it to the primary key
// to decide which of several competing inserts wins. OrderStore::Open picks the database from the
// form of the string and hands out a store only once its connections and table are ready. Both
// stores insert with "do nothing" on conflict, then read back the row that stood in the way and
// let Refused tell a retry from a second use. SQLite calls take turns on one connection under one
// mutex. On PostgreSQL, callers queue their orders and one of the waiting threads writes a batch
// for the others.
const char* kSqliteSchema =
    "CREATE TABLE IF NOT EXISTS orders ("
    " transaction_id TEXT PRIMARY KEY,"
    " platform TEXT NOT NULL,"
    " product_id TEXT NOT NULL,"
    " device_id TEXT NOT NULL,"
    " purchase_time INTEGER NOT NULL,"
    " accepted_at INTEGER NOT NULL)";

// BIGINT because PostgreSQL's INTEGER has 32 bits, where SQLite's holds 64.
const char* kPostgresSchema =
    "CREATE TABLE IF NOT EXISTS orders ("
    " transaction_id TEXT PRIMARY KEY,"
    " platform TEXT NOT NULL,"
    " product_id TEXT NOT NULL,"
    " device_id TEXT NOT NULL,"
    " purchase_time BIGINT NOT NULL,"
    " accepted_at BIGINT NOT NULL)";

// A refused insert: the same device, platform and product is a retry of the stored order.
InsertResult Refused(const Order& o, const std::string& platform, const std::string& product,
                     const std::string& device) {
  // If t1 is stored for device d1, the same order from d1 is Repeated and from d2 Duplicate. An
  // empty device id never counts as a retry, and a differing purchase time is ignored.
  const bool same =
      !o.deviceId.empty() && device == o.deviceId && platform == o.platform && product == o.productId;
  return same ? InsertResult::Repeated : InsertResult::Duplicate;
}

int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// ---- SQLite ---------------------------------------------------------------------------------------

class SqliteOrderStore : public OrderStore {
 public:
  explicit SqliteOrderStore(std::string path) : path_(std::move(path)) {}
  // The statements go first, since sqlite3_close refuses to close a connection that still has
  // some. The null checks let this run after an Open that failed halfway.
  ~SqliteOrderStore() override {
    if (insert_) sqlite3_finalize(insert_);
    if (stored_) sqlite3_finalize(stored_);
    if (db_) sqlite3_close(db_);
  }

  bool Open(std::string* error) {
    // A failed open usually still yields a handle: Fail takes the message from it and the
    // destructor closes it.
    if (sqlite3_open_v2(path_.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK)
      return Fail(error);
    // Other server processes may share the file: wait for their writes instead of failing.
    sqlite3_busy_timeout(db_, 10000);
    // With synchronous=FULL the log is flushed at each commit, so an order is on disk before it is
    // reported as accepted. The table must exist before the statements below can be prepared.
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", kSqliteSchema})
      if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return Fail(error);
    const char* insert =
        "INSERT INTO orders (transaction_id, platform, product_id, device_id, purchase_time, accepted_at)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (transaction_id) DO NOTHING";
    if (sqlite3_prepare_v2(db_, insert, -1, &insert_, nullptr) != SQLITE_OK) return Fail(error);
    const char* stored = "SELECT platform, product_id, device_id FROM orders WHERE transaction_id = ?1";
    if (sqlite3_prepare_v2(db_, stored, -1, &stored_, nullptr) != SQLITE_OK) return Fail(error);
    return true;
  }

  InsertResult Insert(const Order& o, std::string* error) override {
    // Held for the whole call: the prepared statements are shared, and sqlite3_changes speaks of
    // the connection's latest insert, whoever made it.
    std::lock_guard lock(mutex_);
    sqlite3_reset(insert_);
    // SQLITE_STATIC makes SQLite keep the pointer instead of a copy. The order outlives the step,
    // and the bindings are cleared before returning.
    sqlite3_bind_text(insert_, 1, o.transactionId.data(), static_cast<int>(o.transactionId.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(insert_, 2, o.platform.data(), static_cast<int>(o.platform.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert_, 3, o.productId.data(), static_cast<int>(o.productId.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert_, 4, o.deviceId.data(), static_cast<int>(o.deviceId.size()), SQLITE_STATIC);
    sqlite3_bind_int64(insert_, 5, o.purchaseTime);
    sqlite3_bind_int64(insert_, 6, UnixNow());
    const int rc = sqlite3_step(insert_);
    // 1 when the row is new, 0 when the transaction id was already there.
    const int changes = sqlite3_changes(db_);
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
    if (rc != SQLITE_DONE) {
      if (error) *error = sqlite3_errmsg(db_);
      return InsertResult::Failed;
    }
    if (changes == 1) return InsertResult::Accepted;
    sqlite3_reset(stored_);
    sqlite3_bind_text(stored_, 1, o.transactionId.data(), static_cast<int>(o.transactionId.size()),
                      SQLITE_STATIC);
    InsertResult result = InsertResult::Failed;
    // Copies the text, because SQLite's pointer is good only until the statement is stepped or
    // reset.
    auto column = [&](int i) {
      const unsigned char* t = sqlite3_column_text(stored_, i);
      return t ? std::string(reinterpret_cast<const char*>(t),
                             static_cast<size_t>(sqlite3_column_bytes(stored_, i)))
               : std::string();
    };
    if (sqlite3_step(stored_) == SQLITE_ROW)
      result = Refused(o, column(0), column(1), column(2));
    else if (error)
      *error = sqlite3_errmsg(db_);
    sqlite3_reset(stored_);
    sqlite3_clear_bindings(stored_);
    return result;
  }

  // Returns -1 when the count cannot be read.
  int64_t Count() override {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* s = nullptr;
    int64_t n = -1;
    if (sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM orders", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      n = sqlite3_column_int64(s, 0);
    // Does nothing for a null statement, so a failed prepare needs no branch of its own.
    sqlite3_finalize(s);
    return n;
  }

  std::string Describe() const override { return "SQLite " + path_; }

 private:
  bool Fail(std::string* error) {
    if (error) *error = path_ + ": " + (db_ ? sqlite3_errmsg(db_) : "cannot open");
    return false;
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* stored_ = nullptr;
  std::mutex mutex_;
};

// ---- PostgreSQL -----------------------------------------------------------------------------------

class PostgresOrderStore : public OrderStore {
 public:
  explicit PostgresOrderStore(std::string url) : url_(std::move(url)) {}
  ~PostgresOrderStore() override {
    for (PGconn* c : all_) PQfinish(c);
  }

  bool Open(int connections, std::string* error) {
    // At least one connection is opened whatever was asked, as the table setup below uses the
    // first. One failure fails the whole Open.
    for (int i = 0; i < std::max(1, connections); ++i) {
      PGconn* c = PQconnectdb(url_.c_str());
      // Recorded before its status is known, because a failed connection must also be released
      // with PQfinish, which the destructor does for all_.
      all_.push_back(c);
      PQsetNoticeProcessor(
          c, [](void*, const char*) {}, nullptr);  // "already exists, skipping"
      if (PQstatus(c) != CONNECTION_OK) {
        if (error) *error = std::string("PostgreSQL: ") + PQerrorMessage(c);
        return false;
      }
      free_.push_back(c);
    }
    // Instances starting together would race on creating the table; one at a time.
    PGconn* c = all_.front();
    // The advisory lock lasts until the transaction ends, so an instance that waited for it finds
    // the table committed. If a step fails, Open fails, and closing the connection rolls back and
    // frees the lock. The connection also sits in free_, but no other thread can use the store
    // yet.
    for (const char* sql : {"BEGIN", "SELECT pg_advisory_xact_lock(727001)", kPostgresSchema, "COMMIT"}) {
      PGresult* r = PQexec(c, sql);
      const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
      if (!ok && error) *error = std::string("PostgreSQL: ") + PQerrorMessage(c);
      PQclear(r);
      if (!ok) return false;
    }
    return true;
  }

  // Orders that arrive while others are being written go together in one statement, so that one
  // commit (one log flush) accepts many: the database's work per order falls as the load rises,
  // where one insert per order would make every order wait for a commit of its own. Each pooled
  // connection writes one batch at a time; an order that finds a connection free is written at once.
  InsertResult Insert(const Order& o, std::string* error) override {
    // Lives on this thread's stack while queue_ and another thread's batch may point to it, so
    // Insert must not return before `done` is set.
    Pending p;
    p.order = &o;
    std::unique_lock lock(queueMutex_);
    queue_.push_back(&p);
    while (!p.done) {
      // Sleeps when every connection has a writer, or when the queue is empty because another
      // thread has taken this order into its batch.
      if (writers_ >= static_cast<int>(all_.size()) || queue_.empty()) {
        p.wake.wait(lock);
        continue;
      }
      ++writers_;
      std::vector<Pending*> batch;
      std::unordered_set<std::string_view> ids;  // a transaction twice waits for the next batch
      // Takes orders from the front and skips a repeated id: t1, t2, t1 gives the batch t1, t2 and
      // leaves the second t1 queued. Write recognises accepted orders by id alone, so two equal
      // ids in one batch would both be reported as accepted.
      for (auto it = queue_.begin(); it != queue_.end() && batch.size() < kMaxBatch;) {
        if (ids.insert((*it)->order->transactionId).second) {
          batch.push_back(*it);
          it = queue_.erase(it);
        } else {
          ++it;
        }
      }
      // Released during the database work so that new orders can queue up meanwhile; these form
      // the next batch.
      lock.unlock();
      Write(batch);
      lock.lock();
      --writers_;
      // Must run under the lock. Once a waiter sees `done` it returns and destroys its condition
      // variable, and the lock keeps it from doing so before the notification is finished. This
      // thread's own order may be missing from the batch, and then the outer loop goes on.
      for (Pending* q : batch) {
        q->done = true;
        q->wake.notify_one();
      }
      // The next batch is led by an order still waiting.
      if (!queue_.empty()) queue_.front()->wake.notify_one();
    }
    if (error) *error = p.error;
    return p.result;
  }

  // Borrows from the writers' pool, so it waits while every connection is in use.
  int64_t Count() override {
    PGconn* c = Take();
    int64_t n = -1;
    PGresult* r = PQexec(c, "SELECT COUNT(*) FROM orders");
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) n = std::stoll(PQgetvalue(r, 0, 0));
    PQclear(r);
    Give(c);
    return n;
  }

  std::string Describe() const override { return "PostgreSQL"; }

 private:
  struct Pending {
    const Order* order = nullptr;
    InsertResult result = InsertResult::Failed;
    std::string error;
    bool done = false;
    // One for each order, so a finished batch wakes its own threads and one new leader instead of
    // everybody.
    std::condition_variable wake;  // done, or a connection is free to write the queue
  };
  // Bounds the size of one statement; orders beyond it stay queued.
  static constexpr size_t kMaxBatch = 512;

  // An array literal: every element quoted, quotes and backslashes escaped.
  template <typename Get>
  static std::string ArrayOf(const std::vector<Pending*>& batch, Get get) {
    // The ids a"b and c become {"a\"b","c"}. Inside the quotes commas, braces and the word NULL
    // are plain text.
    std::string s = "{";
    for (Pending* p : batch) {
      if (s.size() > 1) s += ',';
      s += '"';
      for (char ch : std::string(get(*p->order))) {
        if (ch == '"' || ch == '\\') s += '\\';
        s += ch;
      }
      s += '"';
    }
    return s + "}";
  }

  void Write(const std::vector<Pending*>& batch) {
    const std::string now = std::to_string(UnixNow());
    // The order must match the column list of the statement, which has the device before the
    // product, unlike the SQLite one. Position i of each array belongs to order i, and unnest
    // joins them into rows.
    const std::string arrays[] = {
        ArrayOf(batch, [](const Order& o) { return o.transactionId; }),
        ArrayOf(batch, [](const Order& o) { return o.platform; }),
        ArrayOf(batch, [](const Order& o) { return o.deviceId; }),
        ArrayOf(batch, [](const Order& o) { return o.productId; }),
        ArrayOf(batch, [](const Order& o) { return std::to_string(o.purchaseTime); }),
        ArrayOf(batch, [&](const Order&) { return now; }),
    };
    const char* values[6];
    for (int i = 0; i < 6; ++i) values[i] = arrays[i].c_str();
    static const char* kInsert =
        "INSERT INTO orders (transaction_id, platform, device_id, product_id, purchase_time, accepted_at)"
        " SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::text[], $5::bigint[], $6::bigint[])"
        " ON CONFLICT (transaction_id) DO NOTHING RETURNING transaction_id";
    PGconn* c = Take();
    std::unordered_set<std::string> inserted;
    std::string error;
    bool ok = false;
    // Only a lost connection leads to a second try; other errors end the loop. If the first try
    // was committed but its answer lost, the second returns no ids, and Stored then finds the
    // orders' own rows and reports them as Repeated.
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
      PGresult* r = PQexecParams(c, kInsert, 6, nullptr, values, nullptr, nullptr, 0);
      if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        ok = true;
        // RETURNING lists only rows that were really inserted, so an id missing here met a
        // conflict.
        for (int i = 0; i < PQntuples(r); ++i) inserted.insert(PQgetvalue(r, i, 0));
      } else {
        error = std::string("PostgreSQL: ") + PQerrorMessage(c);
      }
      PQclear(r);
      // A connection the server dropped is opened again once; the statement is safe to repeat.
      if (ok || PQstatus(c) != CONNECTION_BAD) break;
      PQreset(c);
    }
    std::vector<Pending*> refused;
    for (Pending* p : batch) {
      // The result is left at its initial Failed.
      if (!ok) {
        p->error = error;
      } else if (inserted.count(p->order->transactionId)) {
        p->result = InsertResult::Accepted;
      } else {
        refused.push_back(p);
      }
    }
    // Uses the connection already held. Taking a second one here could block for good if every
    // writer did the same.
    if (!refused.empty()) Stored(c, refused);
    Give(c);
  }

  // The stored orders of refused inserts, read by a statement of their own so that it sees an
  // order another instance committed while the insert waited for it.
  void Stored(PGconn* c, const std::vector<Pending*>& refused) {
    const std::string ids = ArrayOf(refused, [](const Order& o) { return o.transactionId; });
    const char* values[] = {ids.c_str()};
    PGresult* r = PQexecParams(c,
                               "SELECT transaction_id, platform, product_id, device_id FROM orders"
                               " WHERE transaction_id = ANY($1::text[])",
                               1, nullptr, values, nullptr, nullptr, 0);
    // Maps id to row number, since the rows need not come back in the order asked for.
    std::unordered_map<std::string, int> rows;
    // After a failed query `rows` stays empty, so each refused order keeps Failed and receives the
    // database's message.
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    for (int i = 0; ok && i < PQntuples(r); ++i) rows[PQgetvalue(r, i, 0)] = i;
    for (Pending* p : refused) {
      auto row = rows.find(p->order->transactionId);
      if (row != rows.end())
        p->result = Refused(*p->order, PQgetvalue(r, row->second, 1), PQgetvalue(r, row->second, 2),
                            PQgetvalue(r, row->second, 3));
      else
        p->error = ok ? "PostgreSQL: the order vanished" : std::string("PostgreSQL: ") + PQerrorMessage(c);
    }
    PQclear(r);
  }

  // Blocks until a connection is free. Each Take needs its Give, or the pool shrinks for good.
  PGconn* Take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !free_.empty(); });
    PGconn* c = free_.back();
    free_.pop_back();
    return c;
  }
  void Give(PGconn* c) {
    {
      std::lock_guard lock(mutex_);
      free_.push_back(c);
    }
    ready_.notify_one();
  }

  std::string url_;
  // all_ owns the connections and does not change after Open, so Insert may read its size without
  // mutex_. free_ holds those not in use.
  std::vector<PGconn*> all_, free_;
  std::mutex mutex_;
  std::condition_variable ready_;
  // Guards queue_, writers_ and the `done` flags, while mutex_ guards free_. Insert lets go of
  // this one before Write takes the other, so the two are not held together.
  std::mutex queueMutex_;
  std::list<Pending*> queue_;
  // Batches being written now, at most one per connection.
  int writers_ = 0;
};

}  // namespace

// Anything without one of these prefixes, matched in lower case, is taken as an SQLite file name.
bool OrderStore::IsPostgresUrl(const std::string& db) {
  return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::unique_ptr<OrderStore> OrderStore::Open(const std::string& db, std::string* error, int connections) {
  if (IsPostgresUrl(db)) {
    auto s = std::make_unique<PostgresOrderStore>(db);
    // On failure the half-opened store is destroyed here and closes what it had opened; the reason
    // is already in `error`.
    if (!s->Open(connections, error)) return nullptr;
    return s;
  }
  // `connections` has no effect here, as this store uses a single one.
  auto s = std::make_unique<SqliteOrderStore>(db);
  if (!s->Open(error)) return nullptr;
  return s;
}

}  // namespace tw::server
