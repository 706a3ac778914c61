#include "web_files.h"

#include <httplib.h>

#include <filesystem>

namespace tw::server {

bool ServeWebBuild(httplib::Server& http, const std::string& dir, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::path(dir) / "index.html", ec)) {
    *error = dir + " holds no index.html (scripts/web.sh builds one into build/web)";
    return false;
  }
  http.set_file_extension_and_mimetype_mapping("html", "text/html; charset=utf-8");
  http.set_file_extension_and_mimetype_mapping("js", "text/javascript; charset=utf-8");
  http.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
  http.set_file_extension_and_mimetype_mapping("data", "application/octet-stream");
  // httplib refuses paths that climb out of the folder; a name that is not a file there falls
  // through to the routes, so /configs and the order routes keep answering.
  if (!http.set_mount_point("/", dir, {{"Cache-Control", "no-cache"}})) {
    *error = "cannot serve " + dir;
    return false;
  }
  return true;
}

}  // namespace tw::server
