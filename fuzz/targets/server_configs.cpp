// The server's configuration file (configs.json) as the server reads it at start and for every
// /configs request: LoadConfigs checks it, ChooseConfig picks the entry for a media source and
// status, and the reply is written out.
// Properties: nothing the sanitizers catch; a file that loads has a "default" object, and every
// choice from it is an object.
#include <nlohmann/json.hpp>

#include "config_server.h"
#include "fuzz_support.h"
#include "json_mutator.h"

namespace {
std::string gPath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gPath = tw::fuzz::SubDir("configs") + "/configs.json";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw::server;
  tw::fuzz::WriteFile(gPath, std::string_view(reinterpret_cast<const char*>(bytes), size));
  std::string error;
  auto doc = LoadConfigs(gPath, &error);
  if (!doc) {
    TW_FUZZ_CHECK(!error.empty());
    return 0;
  }
  TW_FUZZ_CHECK(doc->contains("default") && (*doc)["default"].is_object());
  for (auto [media, status] : {std::pair{"", ""}, {"x", "Organic"}, {"x", "Non-organic"}, {"facebook", ""}}) {
    auto chosen = ChooseConfig(*doc, media, status);
    TW_FUZZ_CHECK(chosen && chosen->is_object());
    nlohmann::json reply = {{"code", 0}, {"data", *chosen}};
    reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return 0;
}
