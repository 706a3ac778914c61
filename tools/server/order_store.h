// Where accepted orders live: an embedded SQLite file, or PostgreSQL for several server instances.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace tw::server {

struct Order {
  std::string transactionId;
  std::string platform;  // "ios" or "android"
  std::string productId;
  std::string deviceId;
  int64_t purchaseTime = 0;  // Unix seconds, from the receipt
};

// Repeated: the transaction was stored before for the same device, platform and product (a retry
// whose reply was lost), and is accepted again; Duplicate: it was stored for another.
enum class InsertResult { Accepted, Repeated, Duplicate, Failed };

// The table's primary key on the transaction id decides which insert wins; the server never checks
// before it inserts, so any number of instances on one database accept a transaction once. Only a
// refused insert reads the stored order, to tell a retry from a replay.
class OrderStore {
 public:
  virtual ~OrderStore() = default;
  // Thread-safe. Failed (with the reason in `error`) when the database did not answer.
  virtual InsertResult Insert(const Order& order, std::string* error) = 0;
  // Orders stored, -1 when the database did not answer.
  virtual int64_t Count() = 0;
  // "SQLite FILE" or "PostgreSQL" (never the connection string: it may hold a password).
  virtual std::string Describe() const = 0;

  static bool IsPostgresUrl(const std::string& db);
  // `db` is a postgresql:// (or postgres://) connection URL, or else the path of a SQLite file
  // (created when missing). nullptr, with the reason in `error`, when it cannot be opened.
  // `connections` is the PostgreSQL pool size.
  static constexpr int kDefaultConnections = 8;
  static std::unique_ptr<OrderStore> Open(const std::string& db, std::string* error,
                                          int connections = kDefaultConnections);
};

}  // namespace tw::server
