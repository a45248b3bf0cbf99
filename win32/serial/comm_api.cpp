// SPDX-License-Identifier: GPL-3.0-or-later
// The system's own Win32 calls behind CommApi (see comm_api.h).
#include "win32/serial/comm_api.h"

#include "win32/serial/port_list.h"

// The default for every CommApi that does not override it, SystemComm included.
std::string CommApi::AdapterId(const std::string& comName) {
    return PortAdapterId(comName);
}

namespace {

// Forwards each call to the Win32 function of the same name. The leading :: is essential: without
// it the member would be found first and call itself or fail to compile.
class SystemComm final : public CommApi {
public:
    HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD share, DWORD flags) override {
        // A serial device can only be opened with OPEN_EXISTING. The null security attributes keep
        // child processes from inheriting the handle.
        return ::CreateFileW(path, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
    }
    BOOL CloseHandle(HANDLE handle) override { return ::CloseHandle(handle); }
    BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue) override {
        return ::SetupComm(port, inQueue, outQueue);
    }
    BOOL GetCommState(HANDLE port, DCB* dcb) override { return ::GetCommState(port, dcb); }
    BOOL SetCommState(HANDLE port, DCB* dcb) override { return ::SetCommState(port, dcb); }
    BOOL SetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts) override {
        return ::SetCommTimeouts(port, timeouts);
    }
    BOOL SetCommMask(HANDLE port, DWORD mask) override { return ::SetCommMask(port, mask); }
    BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* status) override {
        return ::ClearCommError(port, errors, status);
    }
    BOOL PurgeComm(HANDLE port, DWORD flags) override { return ::PurgeComm(port, flags); }
    BOOL WriteFile(HANDLE port, const void* bytes, DWORD size, OVERLAPPED* request) override {
        // The byte count pointer is null because an overlapped write may finish after this
        // returns; the count comes from GetOverlappedResult.
        return ::WriteFile(port, bytes, size, nullptr, request);
    }
    BOOL WaitCommEvent(HANDLE port, DWORD* events, OVERLAPPED* request) override {
        return ::WaitCommEvent(port, events, request);
    }
    BOOL GetOverlappedResult(HANDLE port, OVERLAPPED* request, DWORD* transferred) override {
        // FALSE means do not wait: a request still running makes this fail with
        // ERROR_IO_INCOMPLETE.
        return ::GetOverlappedResult(port, request, transferred, FALSE);
    }
    BOOL CancelIoEx(HANDLE port, OVERLAPPED* request) override {
        return ::CancelIoEx(port, request);
    }
    // A manual-reset event stays signalled after a wait has seen it, so a later check of the same
    // request still finds it set.
    HANDLE CreateEventW() override { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    BOOL ResetEvent(HANDLE event) override { return ::ResetEvent(event); }
    DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) override {
        return ::WaitForSingleObject(object, milliseconds);
    }
    // The value belongs to the calling thread and later calls can overwrite it, so read it
    // straight after the failure.
    DWORD GetLastError() override { return ::GetLastError(); }
};

} // namespace

CommApi& SystemCommApi() {
    // Made on the first call and kept until the program ends. It has no data members, so all
    // callers can share the one object.
    static SystemComm api;
    return api;
}
