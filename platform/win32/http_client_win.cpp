// http_client_win.cpp - the uploads' HTTP(S) client on WinHTTP.
//
// One session per transfer, with TLS 1.2 and 1.3 only (1.2 alone where the
// system knows no 1.3), certificates verified as WinHTTP always does, and
// no redirects followed. WinHTTP runs asynchronously: each step's
// completion arrives in the status callback, which starts the next one,
// while the calling thread waits and asks the abort check every 50 ms. When
// the transfer is over or aborted, the calling thread closes the request
// handle and returns at once; the transfer's state lives on until WinHTTP
// reports the handle closing (a pending receive may hold it for a while),
// after which no callback comes. The connect time-out covers name
// resolution and connecting, the read time-out every single send and
// receive. The answer's body is read and thrown away, up to a limit.
// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "common/text/text.h"
#include "common/text/url_text.h"
#include "platform/http_client.h"
#include "platform/win32/win32_text.h"

namespace zarvo::platform {
namespace {

// Older headers lack the TLS 1.3 flag.
constexpr DWORD kTls12 = 0x00000800;  // WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2
constexpr DWORD kTls13 = 0x00002000;  // WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3

DWORD Clamp(std::chrono::milliseconds d) {
  return static_cast<DWORD>(std::max<long long>(1, std::min<long long>(d.count(), 0x7FFFFFFF)));
}

// One transfer: its handles, the state the callback moves on, and the
// result.
class Transfer {
 public:
  explicit Transfer(const HttpClientRequest& request) : FRequest(request) {
    if (request.body) FBody = *request.body;
  }

  ~Transfer() {
    if (FConnection != nullptr) ::WinHttpCloseHandle(FConnection);
    if (FSession != nullptr) ::WinHttpCloseHandle(FSession);
  }

  // Runs the transfer to its end or its abort. `self` keeps the state alive
  // until the request handle has closed.
  static HttpClientResult Run(std::shared_ptr<Transfer> self, const std::function<bool()>& abort) {
    Transfer& t = *self;
    HINTERNET r = t.Prepare();
    if (r == nullptr) return t.FResult;
    t.FKeepAlive = std::move(self);  // released by the closing callback
    const DWORD size = static_cast<DWORD>(t.FBody.size());
    if (!::WinHttpSendRequest(r, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                              size > 0 ? t.FBody.data() : WINHTTP_NO_REQUEST_DATA, size, size,
                              reinterpret_cast<DWORD_PTR>(&t)))
      t.Finish("cannot send the request", ::GetLastError());

    HttpClientResult result;
    {
      std::unique_lock lock(t.FMutex);
      while (!t.FDoneCv.wait_for(lock, kHttpAbortCheckPeriod, [&t] { return t.FFinished; })) {
        lock.unlock();
        const bool stop = abort && abort();
        lock.lock();
        if (stop && !t.FFinished) {
          t.FResult = HttpClientResult{};
          t.FResult.aborted = true;
          t.FResult.error = "aborted";
          t.FFinished = true;
        }
      }
      result = t.FResult;
    }
    ::WinHttpCloseHandle(r);  // `t` may be gone once this returns
    return result;
  }

 private:
  static void CALLBACK Callback(HINTERNET handle, DWORD_PTR context, DWORD status, void* info,
                                DWORD length) {
    auto* self = reinterpret_cast<Transfer*>(context);
    if (self != nullptr) self->OnStatus(handle, status, info, length);
  }

  void OnStatus(HINTERNET r, DWORD status, void* info, DWORD length) {
    switch (status) {
      case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        if (!::WinHttpReceiveResponse(r, nullptr)) Finish("no answer", ::GetLastError());
        break;
      case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE: {
        DWORD code = 0;
        DWORD size = sizeof code;
        if (!::WinHttpQueryHeaders(r, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                   WINHTTP_HEADER_NAME_BY_INDEX, &code, &size,
                                   WINHTTP_NO_HEADER_INDEX))
          return Finish("no status line", ::GetLastError());
        FStatus = static_cast<int>(code);
        ReadOn(r);
        break;
      }
      case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        FBodyBytes += length;
        if (length == 0 || FBodyBytes >= kHttpMaxAnswerBodyBytes) return Finish();
        ReadOn(r);
        break;
      case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
        const auto* error = static_cast<const WINHTTP_ASYNC_RESULT*>(info);
        Finish("transfer failed", error != nullptr ? error->dwError : 0);
        break;
      }
      case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING: {
        // The last callback: the state may go now (after this returns).
        std::shared_ptr<Transfer> last;
        {
          std::lock_guard lock(FMutex);
          last = std::move(FKeepAlive);
        }
        break;
      }
      default: break;
    }
  }

  // Reads the next piece of the body, to throw it away.
  void ReadOn(HINTERNET r) {
    if (!::WinHttpReadData(r, FBuffer, sizeof FBuffer, nullptr))
      Finish("cannot read the answer", ::GetLastError());
  }

  // The end of the transfer: an answer once its body has been read (or
  // the limit reached), otherwise the failure `what`.
  void Finish(const std::string& what = {}, DWORD error = 0) {
    std::lock_guard lock(FMutex);
    if (FFinished) return;
    if (what.empty()) {
      FResult.answered = true;
      FResult.status = FStatus;
    } else {
      FResult.error = what + ": " + win32::ErrorText(error) + " (" + std::to_string(error) + ")";
    }
    FFinished = true;
    FDoneCv.notify_all();
  }

  HINTERNET Prepare() {
    // The address made valid as the other platform's client makes it; a
    // fragment ("#top") is never sent.
    const std::string address = text::EncodeURL(FRequest.url);
    const std::wstring url = win32::Wide(address.substr(0, address.find('#')));
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = 1;
    parts.dwSchemeLength = 1;
    if (!::WinHttpCrackUrl(url.c_str(), 0, 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
      FResult.error = "unsupported URL: " + FRequest.url;
      return nullptr;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    // From the text, not the cracked parts: a query right after the
    // authority ("http://h?a=b") is lost in them under Wine.
    const std::wstring target = win32::Wide(text::RequestTarget(address));
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

    // No user agent of our own: the receivers see only what we send.
    FSession = ::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    if (FSession == nullptr) return Fail("cannot open a session");
    DWORD protocols = kTls12 | kTls13;
    if (!::WinHttpSetOption(FSession, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                            sizeof protocols)) {
      protocols = kTls12;
      if (!::WinHttpSetOption(FSession, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                              sizeof protocols))
        return Fail("cannot limit TLS to 1.2 and 1.3");
    }
    const int connect = static_cast<int>(Clamp(FRequest.connect_timeout));
    const int read = static_cast<int>(Clamp(FRequest.read_timeout));
    ::WinHttpSetTimeouts(FSession, connect, connect, read, read);
    // Waiting for the answer's head has a time-out of its own (90 s unless
    // set); a receiver that stays silent must fail after the read time-out.
    DWORD head = static_cast<DWORD>(read);
    ::WinHttpSetOption(FSession, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head, sizeof head);
    FConnection = ::WinHttpConnect(FSession, host.c_str(), parts.nPort, 0);
    if (FConnection == nullptr) return Fail("cannot connect");
    HINTERNET r = ::WinHttpOpenRequest(
        FConnection, win32::Wide(FRequest.method).c_str(), target.c_str(), nullptr,
        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0);
    if (r == nullptr) return Fail("cannot open the request");
    // Every callback, the closing one included, finds this transfer.
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(this);
    ::WinHttpSetOption(r, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    ::WinHttpSetOption(r, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);

    bool has_accept = false;
    std::wstring headers;
    for (const auto& [name, value] : FRequest.headers) {
      if (text::EqualsIgnoreAsciiCase(name, "Accept")) has_accept = true;
      headers += win32::Wide(name + ": " + value) + L"\r\n";
    }
    if (FRequest.basic_auth)
      headers +=
          win32::Wide("Authorization: " + BasicAuthorizationValue(*FRequest.basic_auth)) + L"\r\n";
    if (!has_accept) headers = L"Accept: */*\r\n" + headers;
    if (!::WinHttpAddRequestHeaders(r, headers.c_str(), static_cast<DWORD>(-1),
                                    WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE) ||
        ::WinHttpSetStatusCallback(
            r, Callback, WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
            0) == WINHTTP_INVALID_STATUS_CALLBACK) {
      Fail("cannot prepare the request");
      ::WinHttpCloseHandle(r);
      return nullptr;
    }
    return r;
  }

  HINTERNET Fail(const std::string& what) {
    const DWORD error = ::GetLastError();
    FResult.error = what + ": " + win32::ErrorText(error) + " (" + std::to_string(error) + ")";
    return nullptr;
  }

  const HttpClientRequest& FRequest;  // read only while preparing
  std::string FBody;                  // must outlive the send
  std::shared_ptr<Transfer> FKeepAlive;
  HINTERNET FSession = nullptr;
  HINTERNET FConnection = nullptr;
  std::mutex FMutex;
  std::condition_variable FDoneCv;
  bool FFinished = false;  // nothing more to do but close
  HttpClientResult FResult;
  int FStatus = 0;  // from the answer's head
  size_t FBodyBytes = 0;
  char FBuffer[8192];
};

class WinHttpClient : public HttpClient {
 public:
  HttpClientResult Execute(const HttpClientRequest& request,
                           const std::function<bool()>& abort) override {
    if (abort && abort()) {
      HttpClientResult result;
      result.aborted = true;
      result.error = "aborted";
      return result;
    }
    return Transfer::Run(std::make_shared<Transfer>(request), abort);
  }
};

class WinHttpClientFactory : public HttpClientFactory {
 public:
  std::unique_ptr<HttpClient> Create() override { return std::make_unique<WinHttpClient>(); }
};

}  // namespace

std::shared_ptr<HttpClientFactory> SystemHttpClientFactory() {
  static const std::shared_ptr<HttpClientFactory> factory =
      std::make_shared<WinHttpClientFactory>();
  return factory;
}

}  // namespace zarvo::platform
