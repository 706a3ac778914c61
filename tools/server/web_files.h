// The browser build of the game (scripts/web.sh's build/web/), served at "/" beside /configs and the
// order routes: the page then talks only to its own origin and needs no cross-origin rules.
#pragma once
#include <string>

namespace httplib {
class Server;
}

namespace tw::server {

// Serves the files of `dir` (which must hold index.html) with the content types a browser checks
// (application/wasm above all: streaming compilation refuses anything else); false with the reason
// in `error` when `dir` is no such folder.
bool ServeWebBuild(httplib::Server& http, const std::string& dir, std::string* error);

}  // namespace tw::server
