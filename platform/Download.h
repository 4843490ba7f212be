#pragma once

#include <QString>

namespace kestrum {

// Where a download reports its progress, in KiB (a progress bar).
class DownloadProgress {
public:
    virtual ~DownloadProgress() = default;
    // The expected size, or 0 when the server did not announce one.
    virtual void setMaximum(int kib) = 0;
    virtual void setPosition(int kib) = 0;
};

// HTTP(S) GET of url into fileName. Redirects are followed up to five times;
// the sixth gives "Error: Too many redirects". Any status but 200 at the end
// gives "HTTP Error %d with GET request %s", a request that cannot be made
// "Error opening request: %s". The proxy variables of the environment
// (http_proxy, https_proxy, no_proxy...) are honoured.
//
// The file is written whole or not at all: the body goes into a temporary file
// beside the target, renamed over it only when complete, so a failed or
// aborted download leaves no partial file under the target's name. Between
// blocks the progress (may be null) is updated and a termination request
// ends the download with a SilentAbort. Events are not processed.
void DownloadFile(const QString& url, const QString& fileName, DownloadProgress* progress);

} // namespace kestrum
