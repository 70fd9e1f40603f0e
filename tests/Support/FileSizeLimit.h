#pragma once
// Makes every file write of this process beyond a size fail (as a full disk would), also for
// root, for as long as the object lives. The signal such a write raises is ignored meanwhile.

#include <cstdint>

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(std::uint64_t bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    std::uint64_t FSoft = 0;
    void (*FHandler)(int) = nullptr;
};
