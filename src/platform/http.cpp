// libcurl behind HttpClient: one worker thread per client drains a queue of blocking transfers.
#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/main_queue.h"
#include "platform/text.h"

namespace tw {
namespace {

void GlobalInitOnce() {
  // Every constructor comes through here, possibly on several threads; call_once makes the later
  // ones wait until the first has finished curl's global set-up.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A header line must never carry a line break: it would start a header of its own.
std::string HeaderLine(const std::string& name, const std::string& value) {
  std::string line;
  line.reserve(name.size() + value.size() + 2);
  for (char c : name)
    if (c != '\r' && c != '\n' && c != ':') line += c;
  // "Name;" is curl's way to send a header with an empty value ("Name:" would remove it).
  if (value.empty()) return line + ";";
  line += ": ";
  for (char c : value)
    if (c != '\r' && c != '\n') line += c;
  return line;
}

// A request as it waits in the queue. It owns its strings, because the worker uses them after the
// caller has returned.
struct Transfer {
  HttpRequest request;
  bool post = false;
  std::string postBody;
  HttpClient::Completion done;
};

// Where WriteBody puts the reply. `body` points into the response of the same Active, so both live
// equally long.
struct Sink {
  std::string* body;
  size_t limit;
  bool overLimit = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  // A body of exactly `limit` bytes passes. With a limit of 10 and 8 bytes held, a chunk of 3
  // makes 11 and is refused whole; the flag lets Finish tell this from other write errors.
  if (sink->body->size() + n > sink->limit) {
    sink->overLimit = true;
    return 0;  // makes curl stop with CURLE_WRITE_ERROR
  }
  sink->body->append(data, n);
  return n;
}

// One transfer in flight: the easy handle and everything it points into.
struct Active {
  Transfer transfer;
  CURL* curl = nullptr;
  curl_slist* headers = nullptr;
  char errbuf[CURL_ERROR_SIZE] = {0};
  HttpResponse response;
  Sink sink{nullptr, 0};

  // The easy handle goes before the header list, which curl uses without copying. Both may still
  // be null when Setup stopped early. A handle added to the multi handle must be taken off it
  // before this runs.
  ~Active() {
    if (curl) curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
  }
};

// Prepares the handle; false (with response filled in) when the request cannot even start.
bool Setup(Active& a) {
  const Transfer& t = a.transfer;
  HttpResponse& r = a.response;
  if (!HasHttpScheme(t.request.url)) {
    r.networkError = true;
    r.error = "unsupported URL";
    return false;
  }
  a.curl = curl_easy_init();
  if (!a.curl) {
    r.networkError = true;
    r.error = "cannot start a transfer";
    return false;
  }
  CURL* curl = a.curl;
  a.sink = Sink{&r.body, t.request.maxBodyBytes};
  for (const auto& [name, value] : t.request.headers)
    a.headers = curl_slist_append(a.headers, HeaderLine(name, value).c_str());

  // curl reads a time-out of 0 as its default, not as "at once", so anything under a millisecond
  // is raised to 1: 0.0004 s gives 0.4, cut to 0, then 1.
  long timeoutMs = static_cast<long>(t.request.timeoutSeconds * 1000.0);
  if (timeoutMs < 1) timeoutMs = 1;

  curl_easy_setopt(curl, CURLOPT_URL, t.request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Time-outs must not use signals, since transfers run on a worker thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // A redirect is handed back as the reply, with its 3xx status, so Ok() is false for it.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Loopback addresses are reached directly even when the environment names a proxy.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  // Lets curl refuse early when the server announces a longer body; WriteBody counts what really
  // arrives.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.request.maxBodyBytes));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, a.errbuf);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &a.sink);
  // Run gets from a finished easy handle back to its Active through this pointer.
  curl_easy_setopt(curl, CURLOPT_PRIVATE, &a);
  if (a.headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, a.headers);
  if (t.post) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // curl keeps the pointer and does not copy the body, so the string must stay in place in the
    // Active until the transfer ends.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, t.postBody.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.postBody.size()));
  }
  return true;
}

// Turns curl's result into the response. An HTTP error status such as 404 is still CURLE_OK here:
// only a transfer that failed sets networkError. What had arrived of a failed body is dropped. The
// length limit is tested first, as curl would report it as a mere write error.
void Finish(Active& a, CURLcode code) {
  HttpResponse& r = a.response;
  if (code == CURLE_OK) {
    curl_easy_getinfo(a.curl, CURLINFO_RESPONSE_CODE, &r.status);
    return;
  }
  r.networkError = true;
  r.timedOut = code == CURLE_OPERATION_TIMEDOUT;
  r.status = 0;
  r.body.clear();
  if (a.sink.overLimit || code == CURLE_FILESIZE_EXCEEDED)
    r.error = "reply body longer than " + std::to_string(a.transfer.request.maxBodyBytes) + " bytes";
  else if (a.errbuf[0])
    r.error = a.errbuf;
  else
    r.error = curl_easy_strerror(code);
}

}  // namespace

struct HttpClient::Impl {
  std::mutex mutex;
  std::condition_variable idle;  // nothing queued and nothing in flight
  std::deque<Transfer> queue;
  // Transfers taken off the queue and not yet delivered, those that fail in Setup included.
  size_t inFlight = 0;
  bool stopping = false;
  CURLM* multi = nullptr;
  std::thread worker;

  // Worker thread: all transfers run concurrently on one multi handle; curl_multi_wakeup breaks the
  // wait when work arrives or the client shuts down, so neither waits for a stalled server.
  void Run() {
    // Held by pointer, because curl keeps addresses inside each Active and the vector moves its
    // elements when it grows.
    std::vector<std::unique_ptr<Active>> active;
    for (;;) {
      std::deque<Transfer> incoming;
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        incoming.swap(queue);
        // Counted under the same lock as the swap, so a waiter cannot find the queue empty and the
        // count still at zero in between.
        inFlight += incoming.size();
      }
      for (auto& t : incoming) {
        auto a = std::make_unique<Active>();
        a->transfer = std::move(t);
        if (Setup(*a)) {
          curl_multi_add_handle(multi, a->curl);
          active.push_back(std::move(a));
        } else {
          Deliver(*a);
        }
      }
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Active* done = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &done);
        // Read before the handle is removed, since removal makes `msg` invalid.
        CURLcode code = msg->data.result;
        curl_multi_remove_handle(multi, msg->easy_handle);
        Finish(*done, code);
        Deliver(*done);
        // Destroys the Active and its easy handle, so it comes last, after Finish and Deliver have
        // used them.
        std::erase_if(active, [done](const auto& p) { return p.get() == done; });
      }
      // Sleeps until a socket is ready, a wakeup comes or a second passes. A wakeup sent before
      // the poll starts still ends it, so work queued meanwhile is not left waiting.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Reached on shutdown: unfinished transfers are detached without Deliver, then freed with the
    // vector.
    for (auto& a : active) curl_multi_remove_handle(multi, a->curl);
  }

  void Deliver(Active& a) {
    if (a.transfer.done) {
      // Posted before the count drops, so whoever sees the client idle finds the completion
      // already in the main queue. The response is moved out, so `a` must not be read for it
      // afterwards.
      MainQueue::Post(
          [done = std::move(a.transfer.done), response = std::move(a.response)] { done(response); });
    }
    bool nowIdle;
    {
      std::lock_guard lock(mutex);
      --inFlight;
      nowIdle = inFlight == 0 && queue.empty();
    }
    if (nowIdle) idle.notify_all();
  }

  void Enqueue(Transfer t) {
    {
      std::lock_guard lock(mutex);
      queue.push_back(std::move(t));
    }
    curl_multi_wakeup(multi);
  }
};

namespace {
std::mutex g_clientsMutex;
std::vector<HttpClient*> g_clients;
}  // namespace

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
  GlobalInitOnce();
  // The multi handle must exist before the thread starts, as Run uses it at once.
  impl_->multi = curl_multi_init();
  impl_->worker = std::thread([impl = impl_.get()] { impl->Run(); });
  std::lock_guard lock(g_clientsMutex);
  g_clients.push_back(this);
}

HttpClient::~HttpClient() {
  {
    // Taken off the list first. WaitUntilAllIdle holds this mutex while it waits, so a client
    // cannot go away under it; the destructor blocks here until that wait ends.
    std::lock_guard lock(g_clientsMutex);
    std::erase(g_clients, this);
  }
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    impl_->queue.clear();
  }
  curl_multi_wakeup(impl_->multi);
  // The worker must have left Run before the multi handle it uses is cleaned up.
  if (impl_->worker.joinable()) impl_->worker.join();
  curl_multi_cleanup(impl_->multi);
}

void HttpClient::Get(HttpRequest request, Completion done) {
  impl_->Enqueue(Transfer{std::move(request), false, {}, std::move(done)});
}

void HttpClient::PostForm(HttpRequest request, const HttpFormFields& fields, Completion done) {
  bool hasType = false;
  // Header names compare without regard to case, so a caller's "content-type" is kept and no
  // second one is added.
  for (const auto& [name, value] : request.headers)
    if (curl_strequal(name.c_str(), "Content-Type")) hasType = true;
  if (!hasType) request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  impl_->Enqueue(Transfer{std::move(request), true, EncodeForm(fields), std::move(done)});
}

bool HttpClient::WaitUntilIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(impl_->mutex);
  return impl_->idle.wait_for(lock, limit, [&] { return impl_->queue.empty() && impl_->inFlight == 0; });
}

bool HttpClient::WaitUntilAllIdle(std::chrono::milliseconds limit) {
  // One deadline for all: with a limit of 500 ms, a first client that takes 200 leaves 300 for the
  // next. Past the deadline the wait is 0, which still succeeds for a client already idle.
  const auto end = std::chrono::steady_clock::now() + limit;
  std::lock_guard lock(g_clientsMutex);
  for (HttpClient* c : g_clients) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (!c->WaitUntilIdle(std::max(left, std::chrono::milliseconds(0)))) return false;
  }
  return true;
}

std::string HttpClient::DefaultUserAgent() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  return std::string("libcurl/") + (info && info->version ? info->version : "");
}

}  // namespace tw
