// The remote configuration: the stored or built-in one at launch, then one fetch from the server.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/event.h"
#include "platform/singleton.h"
#include "services/game_config_model.h"

namespace tw {

class HttpClient;
struct HttpResponse;

class GlobalConfig : public Singleton<GlobalConfig> {
 public:
  GlobalConfig();
  ~GlobalConfig();

  // Raised after every finished fetch, failed ones included.
  static inline Event<> OnConfigFinish;

  ResponseModel responseModel;  // the last reply that counted, or the defaults
  GlobalConfigModel data;       // the configuration in force
  bool isRequesting = false;
  static constexpr const char* localPath = "/GlobalConfig.dat";

  // The stored configuration, or the built-in one when there is none (or it cannot be read).
  void Init();
  // Starts a fetch unless one is running; then nothing happens and `completion` is never called.
  // Otherwise `completion` runs (on the main thread, never inside this call) when the fetch ends.
  void UpdateConfig(std::function<void()> completion = {});
  // The game settings in force; read them at the moment of use.
  static const GameConfigModel& GetGameConfig();

  // Tests shorten the wait for a silent server; the game keeps GameConfigKey::kTimeOut.
  void SetRequestTimeout(double seconds) { timeoutSeconds_ = seconds; }
  // The request address for the given attribution values.
  static std::string ConfigUrl(const std::string& media, const std::string& status);

 private:
  friend struct GlobalConfigReplyFeed;  // the reply fuzz target calls OnReply without a server

  void FromJsonObjOverWriteInstance(const ResponseDataModel& dataModel);
  void OnReply(const HttpResponse& response, const std::function<void()>& completion);
  std::string FilePath() const;

  double timeoutSeconds_;
  std::unique_ptr<HttpClient> http_;
  // Replies that land after this object is gone (tests reset the managers) are dropped.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tw
