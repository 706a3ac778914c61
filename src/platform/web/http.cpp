// The browser's fetch behind HttpClient: transfers run on the page's own event loop, no thread,
// and their completions go through tw::MainQueue like the desktop's.
#include "platform/http.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "platform/main_queue.h"
#include "platform/text.h"

namespace tw {
namespace {

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The browser refuses to let a page set these; asking only fills the console with warnings.
bool BrowserOwned(const std::string& name) {
  return SameName(name, "User-Agent") || SameName(name, "Accept-Encoding") || SameName(name, "Host") ||
         SameName(name, "Connection") || SameName(name, "Content-Length");
}

// A header must never carry a line break (fetch itself refuses one, failing the whole request).
std::string Clean(const std::string& text, bool name) {
  std::string out;
  for (char c : text)
    if (c != '\r' && c != '\n' && !(name && c == ':')) out += c;
  return out;
}

// Transfers of every client not yet finished.
size_t g_unfinished = 0;

}  // namespace

struct HttpClient::Impl {
  struct Transfer {
    Impl* owner;  // null once the client is gone: the reply is dropped
    HttpRequest request;
    std::string postBody;
    Completion done;
    std::vector<std::string> headerText;
    std::vector<const char*> headerPointers;
    double startedMs = 0;
  };
  std::set<Transfer*> live;

  static void Finished(emscripten_fetch_t* fetch) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    if (t->owner) {
      HttpResponse r;
      const double elapsed = emscripten_get_now() - t->startedMs;
      if (fetch->status == 0) {
        // No reply: refused, unreachable, blocked, or the time-out ran out.
        r.networkError = true;
        r.timedOut = elapsed >= t->request.timeoutSeconds * 1000.0 - 1;
        r.error = r.timedOut ? "timed out" : "no reply";
      } else if (static_cast<size_t>(fetch->numBytes) > t->request.maxBodyBytes) {
        r.networkError = true;
        r.error = "reply body longer than " + std::to_string(t->request.maxBodyBytes) + " bytes";
      } else {
        r.status = fetch->status;
        if (fetch->data && fetch->numBytes > 0)
          r.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
      }
      if (t->done) MainQueue::Post([done = std::move(t->done), r = std::move(r)] { done(r); });
      t->owner->live.erase(t);
    }
    --g_unfinished;
    emscripten_fetch_close(fetch);
    delete t;
  }

  void Start(HttpRequest request, bool post, std::string body, Completion done) {
    if (!HasHttpScheme(request.url)) {
      HttpResponse r;
      r.networkError = true;
      r.error = "unsupported URL";
      if (done) MainQueue::Post([done = std::move(done), r] { done(r); });
      return;
    }
    auto* t = new Transfer{this, std::move(request), std::move(body), std::move(done), {}, {}, 0};
    for (const auto& [name, value] : t->request.headers) {
      if (BrowserOwned(name)) continue;
      t->headerText.push_back(Clean(name, true));
      t->headerText.push_back(Clean(value, false));
    }
    for (const std::string& s : t->headerText) t->headerPointers.push_back(s.c_str());
    t->headerPointers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, post ? "POST" : "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(1.0, t->request.timeoutSeconds * 1000.0));
    attr.requestHeaders = t->headerPointers.data();
    if (post) {
      attr.requestData = t->postBody.data();
      attr.requestDataSize = t->postBody.size();
    }
    attr.userData = t;
    // A reply of any status is a reply: the error callback gets the non-2xx ones, with their body.
    attr.onsuccess = Finished;
    attr.onerror = Finished;
    t->startedMs = emscripten_get_now();
    live.insert(t);
    ++g_unfinished;
    emscripten_fetch(&attr, t->request.url.c_str());
  }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}

HttpClient::~HttpClient() {
  // The browser finishes what it started; its replies find no client and are dropped.
  for (Impl::Transfer* t : impl_->live) {
    t->owner = nullptr;
    t->done = nullptr;
  }
}

void HttpClient::Get(HttpRequest request, Completion done) {
  impl_->Start(std::move(request), false, {}, std::move(done));
}

void HttpClient::PostForm(HttpRequest request, const HttpFormFields& fields, Completion done) {
  bool hasType = false;
  for (const auto& [name, value] : request.headers)
    if (SameName(name, "Content-Type")) hasType = true;
  if (!hasType) request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  impl_->Start(std::move(request), true, EncodeForm(fields), std::move(done));
}

// Nothing may block the page: these answer at once, whether idle or not.
bool HttpClient::WaitUntilIdle(std::chrono::milliseconds) { return impl_->live.empty(); }
bool HttpClient::WaitUntilAllIdle(std::chrono::milliseconds) { return g_unfinished == 0; }

std::string HttpClient::DefaultUserAgent() { return "fetch"; }

}  // namespace tw
