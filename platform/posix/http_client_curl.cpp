// http_client_curl.cpp - the uploads' HTTP(S) client on libcurl.
//
// Each client owns one easy handle driven through a multi handle of its
// own, so the transfer can be watched between short polls: the progress
// callback asks the abort check, and a transfer whose thread is told to stop
// is dropped within a fraction of a second. Only http and https are spoken,
// with TLS 1.2 or 1.3 and verified certificates. The answer's body is read
// and thrown away, up to a limit: past it the transfer ends, the status line
// already counts as the answer.
#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "common/text/url_text.h"
#include "platform/http_client.h"

namespace zarvo::platform {
namespace {

// An empty Expect header keeps libcurl from asking for 100-continue, which
// a receiver that does not answer it would turn into a delay.
constexpr char kNoExpect[] = "Expect:";

void InitialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw std::runtime_error("libcurl could not be initialised");
  });
}

// What the callbacks of one transfer share with Execute.
struct Transfer {
  const std::function<bool()>* abort = nullptr;
  bool aborted = false;
  size_t body_bytes = 0;
  bool body_limit_reached = false;
};

int OnProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(data);
  if ((*transfer->abort)()) {
    transfer->aborted = true;
    return 1;  // libcurl ends the transfer with CURLE_ABORTED_BY_CALLBACK
  }
  return 0;
}

size_t OnBody(char*, size_t size, size_t count, void* data) {
  auto* transfer = static_cast<Transfer*>(data);
  const size_t n = size * count;
  transfer->body_bytes += n;
  if (transfer->body_bytes > kHttpMaxAnswerBodyBytes) {
    transfer->body_limit_reached = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  return n;
}

// The read time-out, measured exactly: libcurl's low-speed check (kept as
// a second line) averages over several seconds and so fires late.
class IdleWatch {
 public:
  // True once the request has gone out and then no byte has moved either
  // way for `limit`. Until the request is out, the connect time-out rules.
  bool TimedOut(CURL* easy, std::chrono::milliseconds limit) {
    long request_bytes = 0;
    long header_bytes = 0;
    curl_off_t uploaded = 0;
    curl_off_t downloaded = 0;
    curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &request_bytes);
    curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &header_bytes);
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &downloaded);
    const auto now = std::chrono::steady_clock::now();
    const curl_off_t moved = request_bytes + header_bytes + uploaded + downloaded;
    if (request_bytes == 0 || moved != FMoved) {
      FMoved = moved;
      FLastActivity = now;
      return false;
    }
    return now - FLastActivity >= limit;
  }

 private:
  curl_off_t FMoved = -1;
  std::chrono::steady_clock::time_point FLastActivity = std::chrono::steady_clock::now();
};

class HeaderList {
 public:
  HeaderList() = default;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() { curl_slist_free_all(FList); }
  void Add(const std::string& line) {
    curl_slist* grown = curl_slist_append(FList, line.c_str());
    if (grown == nullptr) throw std::bad_alloc();
    FList = grown;
  }
  curl_slist* get() const { return FList; }

 private:
  curl_slist* FList = nullptr;
};

class CurlHttpClient : public HttpClient {
 public:
  explicit CurlHttpClient(std::string ca_file) : FCaFile(std::move(ca_file)) {
    FEasy = curl_easy_init();
    FMulti = curl_multi_init();
    if (FEasy == nullptr || FMulti == nullptr) {
      Release();
      throw std::runtime_error("libcurl handles could not be created");
    }
  }
  ~CurlHttpClient() override { Release(); }

  HttpClientResult Execute(const HttpClientRequest& request,
                           const std::function<bool()>& abort) override {
    HttpClientResult result;
    Transfer transfer;
    transfer.abort = &abort;
    HeaderList headers;
    char error_text[CURL_ERROR_SIZE] = {};
    Configure(request, transfer, headers, error_text);

    if (curl_multi_add_handle(FMulti, FEasy) != CURLM_OK) {
      result.error = "the transfer could not be started";
      return result;
    }
    CURLcode code = CURLE_OK;
    bool finished = false;
    bool read_timed_out = false;
    IdleWatch idle;
    while (!finished) {
      int running = 0;
      if (curl_multi_perform(FMulti, &running) != CURLM_OK) {
        code = CURLE_FAILED_INIT;
        break;
      }
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(FMulti, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == FEasy) {
          code = message->data.result;
          finished = true;
        }
      }
      if (finished) break;
      // The progress callback normally notices first; this covers the
      // stages in which libcurl does not call it.
      if (abort()) {
        transfer.aborted = true;
        break;
      }
      if (idle.TimedOut(FEasy, request.read_timeout)) {
        read_timed_out = true;
        break;
      }
      curl_multi_poll(FMulti, nullptr, 0, static_cast<int>(kHttpAbortCheckPeriod.count()), nullptr);
    }
    curl_multi_remove_handle(FMulti, FEasy);

    long status = 0;
    curl_easy_getinfo(FEasy, CURLINFO_RESPONSE_CODE, &status);
    if (transfer.aborted) {
      result.aborted = true;
      result.error = "aborted";
    } else if (read_timed_out) {
      result.error = "read time-out";
    } else if (finished && status > 0 &&
               (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.body_limit_reached))) {
      result.answered = true;
      result.status = static_cast<int>(status);
    } else {
      result.error = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    }
    // The handle keeps its connections but must not keep pointers into
    // this call's stack.
    curl_easy_reset(FEasy);
    return result;
  }

 private:
  void Configure(const HttpClientRequest& request, Transfer& transfer, HeaderList& headers,
                 char* error_text) {
    curl_easy_reset(FEasy);
    curl_easy_setopt(FEasy, CURLOPT_ERRORBUFFER, error_text);
    // libcurl refuses a URL with a blank or a non-ASCII letter; the
    // address is made valid here exactly as the Windows client makes it.
    curl_easy_setopt(FEasy, CURLOPT_URL, text::EncodeURL(request.url).c_str());
    curl_easy_setopt(FEasy, CURLOPT_NOSIGNAL, 1L);
    // The service takes no settings from its environment: the proxy
    // variables libcurl would obey are switched off (the Windows client
    // opens without a proxy too).
    curl_easy_setopt(FEasy, CURLOPT_PROXY, "");
    curl_easy_setopt(FEasy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(FEasy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(FEasy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(FEasy, CURLOPT_SSLVERSION,
                     static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                         static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3));
    curl_easy_setopt(FEasy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(FEasy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!FCaFile.empty()) {
      curl_easy_setopt(FEasy, CURLOPT_CAINFO, FCaFile.c_str());
      curl_easy_setopt(FEasy, CURLOPT_CAPATH, nullptr);
    }

    curl_easy_setopt(FEasy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max<int64_t>(1, request.connect_timeout.count())));
    // The read time-out: the transfer fails once less than one byte a
    // second has moved for that many seconds.
    const auto read_seconds = std::max<int64_t>(1, (request.read_timeout.count() + 999) / 1000);
    curl_easy_setopt(FEasy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(FEasy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(read_seconds));

    curl_easy_setopt(FEasy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(FEasy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(FEasy, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(FEasy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(FEasy, CURLOPT_WRITEDATA, &transfer);

    if (request.basic_auth) {
      headers.Add("Authorization: " + BasicAuthorizationValue(*request.basic_auth));
    }
    for (const auto& [name, value] : request.headers)
      headers.Add(value.empty() ? name + ";" : name + ": " + value);

    if (request.body) {
      headers.Add(kNoExpect);
      curl_easy_setopt(FEasy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body->size()));
      curl_easy_setopt(FEasy, CURLOPT_POSTFIELDS, request.body->data());
      if (request.method != "POST")
        curl_easy_setopt(FEasy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method == "GET") {
      curl_easy_setopt(FEasy, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(FEasy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    curl_easy_setopt(FEasy, CURLOPT_HTTPHEADER, headers.get());
  }

  void Release() {
    if (FMulti != nullptr) curl_multi_cleanup(FMulti);
    if (FEasy != nullptr) curl_easy_cleanup(FEasy);
    FMulti = nullptr;
    FEasy = nullptr;
  }

  const std::string FCaFile;  // empty: the system's trusted certificates
  CURL* FEasy = nullptr;
  CURLM* FMulti = nullptr;
};

class CurlHttpClientFactory : public HttpClientFactory {
 public:
  // libcurl is set up here, before any client exists: the factories are
  // made on the main thread, the clients in the upload threads.
  explicit CurlHttpClientFactory(std::string ca_file) : FCaFile(std::move(ca_file)) {
    InitialiseCurlOnce();
  }
  std::unique_ptr<HttpClient> Create() override {
    return std::make_unique<CurlHttpClient>(FCaFile);
  }

 private:
  const std::string FCaFile;
};

}  // namespace

std::shared_ptr<HttpClientFactory> SystemHttpClientFactory() {
  return std::make_shared<CurlHttpClientFactory>("");
}

std::shared_ptr<HttpClientFactory> SystemHttpClientFactoryForTesting(const std::string& ca_file) {
  return std::make_shared<CurlHttpClientFactory>(ca_file);
}

}  // namespace zarvo::platform
