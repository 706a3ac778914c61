// A configuration server's reply body, from the reply handler through to the stored file: the game
// has a stored configuration, a 2xx reply arrives, GlobalConfig takes it or leaves it.
// Properties: nothing the sanitizers catch; the stored file always holds the configuration in force
// (a reply that is not taken changes neither), and the next launch reads that configuration back.
#include "fuzz_support.h"
#include "json_mutator.h"
#include "platform/http.h"
#include "platform/record_file.h"
#include "platform/resources.h"
#include "services/global_config.h"

namespace tw {
// Feeds a reply to the handler that the HTTP completion calls, without a server.
struct GlobalConfigReplyFeed {
  static void Take(GlobalConfig& config, const HttpResponse& response) { config.OnReply(response, {}); }
};
}  // namespace tw

namespace {
std::string gPersistent;
std::string gStored;  // a stored configuration unlike the built-in one
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace tw;
  gPersistent = fuzz::GameFolders("reply");
  GlobalConfigModel stored;
  stored.ms = "stored";
  stored.iapDiamonds.push_back({"coins_1", ProductType::Consumable, 0.99f, 100, 1, 1, 1});
  stored.iapVipConfig.vip_product = VipPlacementModel{"vip", 4.99f};
  stored.gameConfig.level_success_type = 2;
  stored.gameConfig.show_banner_ad = true;
  gStored = RecordFile::Encode(stored);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  fuzz::EmptyDir(gPersistent);
  const std::string path = gPersistent + GlobalConfig::localPath;
  fuzz::WriteFile(path, gStored);

  GlobalConfig config;
  config.Init();
  TW_FUZZ_CHECK(RecordFile::Encode(config.data) == gStored);
  HttpResponse reply;
  reply.status = 200;
  reply.body.assign(reinterpret_cast<const char*>(bytes), size);
  GlobalConfigReplyFeed::Take(config, reply);
  TW_FUZZ_CHECK(!config.isRequesting);

  const std::string inForce = RecordFile::Encode(config.data);
  TW_FUZZ_CHECK(fuzz::ReadFile(path) == inForce);
  GlobalConfig next;
  next.Init();
  TW_FUZZ_CHECK(RecordFile::Encode(next.data) == inForce);
  return 0;
}
