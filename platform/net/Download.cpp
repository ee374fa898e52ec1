/*
 * Fetches one file over HTTPS into a ".part" file beside its target and renames it over the target
 * once size and hash have passed. HttpDownload loops over attempts; in each, libcurl calls the
 * header, write and progress functions on the downloading thread, and they share one
 * TDownloadAttempt. A broken connection leads to a retry question, and a retry continues the part
 * when the server gave a validator for it. The hand-over's state sits behind one mutex, with a
 * condition variable that wakes a paused or asking download. TDownloadWorker runs the same
 * function on its own thread.
 */
#include "platform/net/Download.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <curl/curl.h>
#include <filesystem>
#include <openssl/evp.h>
#include <unistd.h>

namespace vel {

// ---- the hand-over ----

void TDownloadHandover::Cancel() {
    // The flag stays set for the life of the hand-over. The notification releases a download that
    // sleeps in WaitWhilePaused or Ask, as both also wait for a cancel.
    std::lock_guard lock(mutex_);
    cancel_ = true;
    changed_.notify_all();
}

void TDownloadHandover::Pause() {
    // No notification is needed, since nobody waits for a pause to begin; the download notices it
    // at its next block of data.
    std::lock_guard lock(mutex_);
    paused_ = true;
}

void TDownloadHandover::Resume() {
    std::lock_guard lock(mutex_);
    paused_ = false;
    changed_.notify_all();
}

int64_t TDownloadHandover::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

int64_t TDownloadHandover::Total() const {
    std::lock_guard lock(mutex_);
    return total_;
}

// Once an answer is in, the question counts as settled even though Ask has not yet woken to clear
// it, so the user is not asked twice.
std::optional<TDownloadError> TDownloadHandover::PendingQuestion() const {
    std::lock_guard lock(mutex_);
    return answer_ ? std::nullopt : question_;
}

void TDownloadHandover::Answer(bool retry) {
    std::lock_guard lock(mutex_);
    // An answer without a question is dropped; otherwise a late click could settle a question that
    // comes later.
    if (!question_) return;
    answer_ = retry;
    changed_.notify_all();
}

void TDownloadHandover::WaitUntil(const std::function<bool(const TDownloadHandover&)>& done) const {
    std::unique_lock lock(mutex_);
    // `done` reads through the public members, which lock again: hand it a view of the
    // state by unlocking around the call.
    for (;;) {
        lock.unlock();
        if (done(*this)) return;
        lock.lock();
        changed_.wait(lock);
    }
}

void TDownloadHandover::SetProgress(int64_t received, int64_t total) {
    std::lock_guard lock(mutex_);
    received_ = received;
    total_ = total;
    changed_.notify_all();
}

bool TDownloadHandover::CancelRequested() const {
    std::lock_guard lock(mutex_);
    return cancel_;
}

// Runs inside the write callback, so the transfer itself stands still while this blocks. A cancel
// ends the wait too, and the caller must check for it afterwards.
void TDownloadHandover::WaitWhilePaused() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !paused_ || cancel_; });
}

// Posts the question, wakes whoever watches the hand-over, and sleeps until Answer or Cancel. The
// wait releases the mutex, which is what lets Answer in. Question and answer are both cleared on
// the way out, so the next failure starts afresh.
bool TDownloadHandover::Ask(TDownloadError question) {
    std::unique_lock lock(mutex_);
    question_ = question;
    answer_.reset();
    changed_.notify_all();
    changed_.wait(lock, [this] { return answer_.has_value() || cancel_; });
    // A cancel outweighs an answer of true that arrived before this thread woke.
    const bool retry = !cancel_ && answer_.value_or(false);
    question_.reset();
    answer_.reset();
    return retry;
}

void TDownloadHandover::SetFinished() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
}

bool TDownloadHandover::Finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

// ---- the transfer ----

namespace {

std::mutex gDownloadCaMutex;
std::string gDownloadCaFile;

// Returns a copy made under the lock, so an attempt keeps its own value while another thread sets
// a new one.
std::string DownloadCaFile() {
    std::lock_guard lock(gDownloadCaMutex);
    return gDownloadCaFile;
}

// call_once makes downloads that start together on several threads wait for a single global
// initialisation of libcurl.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Compares the scheme without regard to case. An address of eight characters or fewer has nothing
// after the scheme and is refused.
bool StartsWithHttps(const std::string& url) {
    constexpr std::string_view https = "https://";
    if (url.size() <= https.size()) return false;
    for (size_t i = 0; i < https.size(); ++i)
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(url[i]))) != https[i])
            return false;
    return true;
}

// Takes what lies between "//" and the next slash, question mark or hash, so a port stays part of
// the result. Text without "//" comes back whole.
std::string HostOfUrl(const std::string& url) {
    const size_t start = url.find("//");
    if (start == std::string::npos) return url;
    const size_t end = url.find_first_of("/?#", start + 2);
    return url.substr(start + 2, end == std::string::npos ? std::string::npos : end - start - 2);
}

std::string TrimHeaderValue(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
        value.remove_suffix(1);
    return std::string(value);
}

// The name must be given in lower case, as only the line's characters are lowered. The colon has
// to follow the name directly, so "etag" does not match a longer header that begins the same way.
bool HeaderIs(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':') return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
    return true;
}

// One attempt's view of the response and of the file it writes.
struct TDownloadAttempt {
    TDownloadHandover* Handover = nullptr;
    const TDownloadRequest* Request = nullptr;
    FILE* File = nullptr;
    int64_t Offset = 0;    // bytes of the part file before this attempt
    int64_t Written = 0;   // bytes of the part file now
    int64_t Expected = -1; // the whole file's size when the server says it
    long Status = 0;
    std::string ETag;
    std::string LastModified;
    int64_t RangeStart = -1; // of a 206 reply's "Content-Range: bytes first-last/size"
    int64_t RangeEnd = -1;
    int64_t RangeSize = -1; // -1 also for "*", a size the server does not know
    bool Started = false;   // the first body byte was judged
    // Set by the callbacks before they stop the transfer. libcurl would report just a general
    // write or abort error, so this carries the real cause back to HttpDownload.
    TDownloadError Abort = TDownloadError::None;
    // Length of this reply's body, -1 when not sent. For a 206 it covers just the remaining bytes,
    // which is why the whole size is then taken from the range instead.
    int64_t ContentLength = -1;
};

// libcurl calls this once per header line, and the lines are not null-terminated. The offsets
// passed to substr below are the header name's length plus one for the colon, for example 4 + 1
// for "etag".
size_t DownloadHeader(char* data, size_t size, size_t count, void* user) {
    auto& attempt = *static_cast<TDownloadAttempt*>(user);
    const std::string_view line(data, size * count);
    if (line.compare(0, 5, "HTTP/") == 0) {
        // A new response (after a redirect): forget the previous one's headers.
        const size_t space = line.find(' ');
        attempt.Status = space == std::string_view::npos ? 0 : std::atol(line.data() + space + 1);
        attempt.ETag.clear();
        attempt.LastModified.clear();
        attempt.RangeStart = attempt.RangeEnd = attempt.RangeSize = -1;
        attempt.ContentLength = -1;
    } else if (HeaderIs(line, "etag")) {
        attempt.ETag = TrimHeaderValue(line.substr(5));
    } else if (HeaderIs(line, "last-modified")) {
        attempt.LastModified = TrimHeaderValue(line.substr(14));
    } else if (HeaderIs(line, "content-length")) {
        attempt.ContentLength = std::atoll(TrimHeaderValue(line.substr(15)).c_str());
    } else if (HeaderIs(line, "content-range")) {
        // "bytes first-last/size"
        const std::string value = TrimHeaderValue(line.substr(14));
        long long first = -1, last = -1, size = -1;
        if (std::sscanf(value.c_str(), "bytes %lld-%lld/%lld", &first, &last, &size) >= 2) {
            attempt.RangeStart = first;
            attempt.RangeEnd = last;
            attempt.RangeSize = size;
        }
    }
    // A smaller count than was handed in would make libcurl fail the transfer, so unrecognised
    // lines are acknowledged as well.
    return size * count;
}

// Judges the response when its body starts (or when it ends without one): a whole file
// starts the part file again, a range must continue it exactly.
bool StartDownloadBody(TDownloadAttempt& attempt) {
    attempt.Started = true;
    if (attempt.Status == 200) {
        // A 200 in reply to a range request brings the whole file from its first byte. The old
        // bytes must go and the position return to 0, or the new body would land behind them.
        // Clearing Offset also tells HttpDownload to take this reply's validator.
        if (attempt.Offset > 0) {
            if (fflush(attempt.File) != 0 || ftruncate(fileno(attempt.File), 0) != 0 ||
                fseek(attempt.File, 0, SEEK_SET) != 0) {
                attempt.Abort = TDownloadError::WriteFailed;
                return false;
            }
            attempt.Offset = 0;
            attempt.Written = 0;
        }
        // May be -1 when the server gives no length; the limit below then passes, and
        // DownloadWrite enforces it block by block.
        attempt.Expected = attempt.ContentLength;
    } else if (attempt.Status == 206 && attempt.Offset > 0 &&
               attempt.RangeStart == attempt.Offset && attempt.RangeEnd >= attempt.RangeStart &&
               (attempt.RangeSize < 0 || attempt.RangeEnd + 1 == attempt.RangeSize)) {
        // the rest of the file, from the first byte the part lacks to its last
        attempt.Expected = attempt.RangeEnd + 1;
    } else {
        // any other reply, a part of the file among them when the whole was asked for
        attempt.Abort = TDownloadError::HttpStatus;
        return false;
    }
    if (attempt.Expected > attempt.Request->MaxBytes) {
        attempt.Abort = TDownloadError::TooLarge;
        return false;
    }
    if (attempt.Handover)
        attempt.Handover->SetProgress(attempt.Written, std::max<int64_t>(0, attempt.Expected));
    return true;
}

// Receives body data block by block. The first block triggers the judgement of the response, so
// the body of an error page is not written to the part file.
size_t DownloadWrite(char* data, size_t size, size_t count, void* user) {
    auto& attempt = *static_cast<TDownloadAttempt*>(user);
    const size_t bytes = size * count;
    if (!attempt.Started && !StartDownloadBody(attempt)) return CURL_WRITEFUNC_ERROR;
    if (attempt.Handover) {
        attempt.Handover->WaitWhilePaused();
        if (attempt.Handover->CancelRequested()) {
            attempt.Abort = TDownloadError::Cancelled;
            return CURL_WRITEFUNC_ERROR;
        }
    }
    // Checked before writing: with MaxBytes 1000, 900 bytes written and a block of 200, the sum is
    // 1100 and the block is refused whole. This catches bodies without a stated length.
    if (attempt.Written + static_cast<int64_t>(bytes) > attempt.Request->MaxBytes) {
        attempt.Abort = TDownloadError::TooLarge;
        return CURL_WRITEFUNC_ERROR;
    }
    if (fwrite(data, 1, bytes, attempt.File) != bytes) {
        attempt.Abort = TDownloadError::WriteFailed;
        return CURL_WRITEFUNC_ERROR;
    }
    attempt.Written += static_cast<int64_t>(bytes);
    if (attempt.Handover)
        attempt.Handover->SetProgress(attempt.Written, std::max<int64_t>(0, attempt.Expected));
    return bytes;
}

// libcurl calls this regularly even when no data flows, so a cancel takes effect during connecting
// or a stall, when DownloadWrite is not called. A nonzero return aborts the transfer.
int DownloadProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& attempt = *static_cast<TDownloadAttempt*>(user);
    if (attempt.Handover && attempt.Handover->CancelRequested()) {
        attempt.Abort = TDownloadError::Cancelled;
        return 1;
    }
    return 0;
}

TDownloadError ErrorOfCurl(CURLcode code, bool bodyStarted) {
    switch (code) {
    // Also what libcurl reports when a redirect leads to a scheme other than https, because the
    // redirect protocols are restricted.
    case CURLE_UNSUPPORTED_PROTOCOL:
        return TDownloadError::NotHttps;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
        return TDownloadError::Certificate;
    case CURLE_ABORTED_BY_CALLBACK:
        return TDownloadError::Cancelled;
    case CURLE_WRITE_ERROR:
        return TDownloadError::WriteFailed;
    case CURLE_HTTP_RETURNED_ERROR:
        return TDownloadError::HttpStatus;
    default:
        // Timeouts end here too. A stall before the first body byte therefore counts as
        // CannotConnect, a later one as ConnectionLost; HttpDownload offers a retry for both.
        return bodyStarted ? TDownloadError::ConnectionLost : TDownloadError::CannotConnect;
    }
}

} // namespace

void SetDownloadCertificateAuthority(const std::string& caFile) {
    std::lock_guard lock(gDownloadCaMutex);
    gDownloadCaFile = caFile;
}

// Reads in blocks of 64 KiB, so the file's size does not matter for memory. Failures of opening,
// reading or hashing all give an empty string, and the context and file are released on the common
// path.
std::string FileSha256(const std::string& fileName) {
    FILE* file = std::fopen(fileName.c_str(), "rbe");
    if (!file) return {};
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool ok = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
    std::string buffer(1 << 16, '\0');
    while (ok) {
        const size_t read = std::fread(buffer.data(), 1, buffer.size(), file);
        if (read > 0) ok = EVP_DigestUpdate(context, buffer.data(), read) == 1;
        // A short read means either the end of the file or an error, and ferror tells them apart.
        if (read < buffer.size()) {
            ok = ok && !std::ferror(file);
            break;
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    ok = ok && EVP_DigestFinal_ex(context, digest, &length) == 1;
    EVP_MD_CTX_free(context);
    std::fclose(file);
    if (!ok) return {};
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xA3 becomes "a3".
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

TDownloadResult HttpDownload(const TDownloadRequest& request, TDownloadHandover* handover) {
    TDownloadResult result;
    result.Host = HostOfUrl(request.Url);
    if (!StartsWithHttps(request.Url)) {
        result.Error = TDownloadError::NotHttps;
        return result;
    }
    InitCurlOnce();
    const std::string part = request.LocalFile + ".part";
    // A part left by an earlier run has no known validator, so it cannot be continued.
    std::remove(part.c_str());
    std::string validator; // what the file that the part holds was, to the server
    int64_t offset = 0;
    for (;;) {
        TDownloadAttempt attempt;
        attempt.Handover = handover;
        attempt.Request = &request;
        // "r+" keeps the bytes already there for a resume, while "w" empties the file for a start
        // from the first byte.
        attempt.File = std::fopen(part.c_str(), offset > 0 ? "r+be" : "wbe");
        if (!attempt.File || (offset > 0 && std::fseek(attempt.File, offset, SEEK_SET) != 0)) {
            if (attempt.File) std::fclose(attempt.File);
            std::remove(part.c_str());
            result.Error = TDownloadError::WriteFailed;
            return result;
        }
        attempt.Offset = offset;
        attempt.Written = offset;

        CURL* curl = curl_easy_init();
        curl_slist* headers = nullptr;
        // With 1000 bytes kept of a 5000-byte file this asks for "bytes=1000-". A reply of "bytes
        // 1000-4999/5000" matches Offset and makes Expected 4999 + 1 = 5000, the size of the whole
        // part file.
        const std::string range = "Range: bytes=" + std::to_string(offset) + "-";
        // Makes the server send the rest only if its file still matches the validator, and the
        // whole file with status 200 otherwise. Without it, halves of two different files could be
        // joined.
        const std::string ifRange = "If-Range: " + validator;
        if (offset > 0) {
            headers = curl_slist_append(headers, range.c_str());
            headers = curl_slist_append(headers, ifRange.c_str());
        }
        const std::string ca = DownloadCaFile();
        curl_easy_setopt(curl, CURLOPT_URL, request.Url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!ca.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "Velmoran Word Processor");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, request.ConnectTimeoutSeconds);
        // Fewer than one byte per second over StallSeconds ends the transfer as a timeout.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, request.StallSeconds);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, DownloadHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &attempt);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DownloadWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &attempt);
        // Progress calls are off by default in libcurl; without this line DownloadProgress would
        // not run.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, DownloadProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &attempt);
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
        char message[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
        CURLcode code = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        // libcurl does not copy the header list, so it has to live until the transfer is over.
        curl_slist_free_all(headers);
        result.Detail = message;
        result.Status = attempt.Status;
        // An empty body never reaches the write function: judge the response here.
        if (code == CURLE_OK && !attempt.Started && !StartDownloadBody(attempt))
            code = CURLE_WRITE_ERROR;
        // Closing flushes the buffered bytes, so a full disk may show up only here.
        const bool closed = std::fclose(attempt.File) == 0;
        if (code == CURLE_OK && !closed) {
            code = CURLE_WRITE_ERROR;
            attempt.Abort = TDownloadError::WriteFailed;
        }
        // Too few or too many bytes count as a lost connection, because ErrorOfCurl maps this code
        // to its default case.
        if (code == CURLE_OK && attempt.Expected >= 0 && attempt.Written != attempt.Expected)
            code = CURLE_PARTIAL_FILE;
        if (code == CURLE_OK) {
            result.Bytes = attempt.Written;
            break;
        }
        TDownloadError error = attempt.Abort != TDownloadError::None
                                   ? attempt.Abort
                                   : ErrorOfCurl(code, attempt.Started);
        // A cancel takes precedence over whatever error stopped the transfer at the same moment.
        if (handover && handover->CancelRequested()) error = TDownloadError::Cancelled;
        if (error == TDownloadError::ConnectionLost || error == TDownloadError::CannotConnect) {
            // Keep what arrived when the server named the file it sent, so that the next
            // attempt can ask for the rest of that very file.
            if (attempt.Started && attempt.Offset == 0) {
                // If-Range needs a strong validator, and a weak ETag begins with "W/"; the
                // modification date serves instead. A resumed attempt skips this block, since its
                // bytes belong to the file already named.
                const bool strong = !attempt.ETag.empty() && attempt.ETag.compare(0, 2, "W/") != 0;
                validator = strong ? attempt.ETag : attempt.LastModified;
            }
            // Without a validator the next attempt starts at 0 and empties the part. An attempt
            // that failed before its body keeps the earlier offset, as Written began there.
            offset = validator.empty() ? 0 : attempt.Written;
            // The request's own callback comes before the hand-over's question; with neither, the
            // download gives up.
            const bool retry = request.AskRetry ? request.AskRetry(error)
                               : handover       ? handover->Ask(error)
                                                : false;
            if (retry && !(handover && handover->CancelRequested())) continue;
        }
        std::remove(part.c_str());
        result.Error = error;
        return result;
    }
    // Checked on the part file, before the target is touched. An unreadable part hashes to an
    // empty string and so also ends as HashMismatch.
    if (!request.Sha256.empty()) {
        std::string expected = request.Sha256;
        for (char& c : expected)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (FileSha256(part) != expected) {
            std::remove(part.c_str());
            result.Error = TDownloadError::HashMismatch;
            return result;
        }
    }
    std::error_code error;
    // Both names lie in the same folder, so the rename replaces an existing target in one step and
    // other programs see the old file or the new one.
    std::filesystem::rename(part, request.LocalFile, error);
    if (error) {
        std::remove(part.c_str());
        result.Error = TDownloadError::WriteFailed;
    }
    return result;
}

// ---- the worker ----

TDownloadWorker::TDownloadWorker(TDownloadRequest request) : request_(std::move(request)) {}

// The cancel comes first so that a paused or asking download wakes up; a join alone could wait
// forever. The thread uses this object's members, so it must end before they are destroyed.
TDownloadWorker::~TDownloadWorker() {
    if (thread_.joinable()) {
        handover_.Cancel();
        thread_.join();
    }
}

void TDownloadWorker::Start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] {
        // The result is stored before SetFinished, so whoever sees Finished() return true finds it
        // complete.
        result_ = HttpDownload(request_, &handover_);
        handover_.SetFinished();
    });
}

TDownloadResult TDownloadWorker::Wait() {
    // The join also makes the result written by the other thread visible here. Further calls skip
    // it and return the same result.
    if (thread_.joinable()) thread_.join();
    return result_;
}

} // namespace vel
