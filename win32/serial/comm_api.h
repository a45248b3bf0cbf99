// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The few Win32 calls the serial port makes, behind an interface, so that a test can stand a
// driver of its own in for the system's: one that serializes, that never completes a request,
// that does not count its queue or never reports EV_TXEMPTY.

#include <windows.h>

#include <string>

// Each call is the Win32 call of the same name, with the arguments the port uses; a failure
// is FALSE (or INVALID_HANDLE_VALUE, or nullptr) with the reason in GetLastError().
class CommApi {
public:
    virtual ~CommApi() = default;

    // CreateFileW(path, access, share, nullptr, OPEN_EXISTING, flags, nullptr).
    virtual HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD share, DWORD flags) = 0;
    virtual BOOL CloseHandle(HANDLE handle) = 0;

    virtual BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue) = 0;
    virtual BOOL GetCommState(HANDLE port, DCB* dcb) = 0;
    virtual BOOL SetCommState(HANDLE port, DCB* dcb) = 0;
    virtual BOOL SetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts) = 0;
    virtual BOOL SetCommMask(HANDLE port, DWORD mask) = 0;
    virtual BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* status) = 0;
    virtual BOOL PurgeComm(HANDLE port, DWORD flags) = 0;

    // Overlapped requests: each has an OVERLAPPED whose hEvent is a manual-reset event.
    virtual BOOL WriteFile(HANDLE port, const void* bytes, DWORD size, OVERLAPPED* request) = 0;
    virtual BOOL WaitCommEvent(HANDLE port, DWORD* events, OVERLAPPED* request) = 0;
    // GetOverlappedResult(port, request, transferred, FALSE): it never waits.
    virtual BOOL GetOverlappedResult(HANDLE port, OVERLAPPED* request, DWORD* transferred) = 0;
    virtual BOOL CancelIoEx(HANDLE port, OVERLAPPED* request) = 0;

    // CreateEventW(nullptr, TRUE, FALSE, nullptr): manual reset, not signalled.
    virtual HANDLE CreateEventW() = 0;
    virtual BOOL ResetEvent(HANDLE event) = 0;
    virtual DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) = 0;

    virtual DWORD GetLastError() = 0;

    // Not a Win32 call: the device instance id of the adapter behind the port `comName`
    // ("COM5"), as PortAdapterId finds it through SetupAPI; empty when the system does not
    // know it. A test's driver tells its own.
    virtual std::string AdapterId(const std::string& comName);
};

// The system's own calls.
CommApi& SystemCommApi();
