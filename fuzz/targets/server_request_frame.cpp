// The server's framing of requests on a connection (FrameRequest in tools/server/listener.h): where
// each request of a keep-alive or pipelined stream ends, before anything parses it.
// Properties: nothing the sanitizers catch; a complete request lies within the bytes and frames
// alike when cut from them, any shorter cut of it needs more bytes, and the limits hold.
#include <string_view>

#include "fuzz_support.h"
#include "listener.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using tw::server::FrameRequest;
  using tw::server::RequestFrame;
  constexpr size_t kHead = 1024, kBody = 2048;  // small limits, so that inputs reach them
  std::string_view rest(reinterpret_cast<const char*>(bytes), size);
  for (int requests = 0; requests < 64 && !rest.empty(); ++requests) {
    const RequestFrame f = FrameRequest(rest, kHead, kBody);
    if (f.kind == RequestFrame::kIncomplete) {
      TW_FUZZ_CHECK(rest.size() <= kHead + kBody + 4);
      return 0;
    }
    if (f.kind != RequestFrame::kComplete) return 0;
    TW_FUZZ_CHECK(f.length > 0 && f.length <= rest.size() && f.length <= kHead + kBody);
    const std::string_view one = rest.substr(0, f.length);
    const RequestFrame again = FrameRequest(one, kHead, kBody);
    TW_FUZZ_CHECK(again.kind == RequestFrame::kComplete && again.length == f.length);
    TW_FUZZ_CHECK(FrameRequest(one.substr(0, f.length - 1), kHead, kBody).kind == RequestFrame::kIncomplete);
    rest.remove_prefix(f.length);
  }
  return 0;
}
