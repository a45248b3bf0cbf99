// SPDX-License-Identifier: GPL-3.0-or-later
// Every text the windows show a user, in Hungarian, in one place: the designed captions and
// boxes (kept exactly as designed, spaces and all), the words for each failure and each
// refused load, the port diagnosis, the question about a cut upload, the demo window's lines.
// The core and the ports report what happened as values (a kind, a port, what was attempted,
// the system's own reason); the words are chosen here, with the grammar of core/hungarian.h.
// The system's reason is shown as the system gave it, in its language. What ctcss-upload
// prints in English is in core/texts_en.h.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

class EComPort;
struct AdapterFault;
struct DeviceRecord;
struct LoadResult;
struct LockFileTrouble;
struct PortHolder;

// --- Designed captions and boxes ---------------------------------------------------------

// The program's title, the caption of its standard error display.
inline constexpr const char* ProgramTitle = " CTCSS - DTMF coder";
// The buttons of a question, where the front end writes them itself (Qt; Win32's come from
// the system).
inline constexpr const char* YesCaption = "Igen";
inline constexpr const char* NoCaption = "Nem";

// The four categories' panels: the caption at start and after an upload (the two differ in
// their spaces on purpose), and the open dialog's filter, "description|pattern".
inline constexpr const char* VhfIdleCaption = "VHF  átjátszók";
inline constexpr const char* VhfResetCaption = " VHF átjátszók ";
inline constexpr const char* VhfFilter = "VHF files (*.vhf)|*.vhf";
inline constexpr const char* UhfIdleCaption = "UHF  átjátszók";
inline constexpr const char* UhfResetCaption = " UHF átjátszók ";
inline constexpr const char* UhfFilter = "UHF files (*.uhf)|*.uhf";
inline constexpr const char* RhIdleCaption = "RH  és  X band  átjátszók";
inline constexpr const char* RhResetCaption = " RH  és  X band  átjátszók ";
inline constexpr const char* RhFilter = "RH files (*.rhx)|*.rhx";
inline constexpr const char* DvIdleCaption = "DV - SSTV - ATV átjátszók";
inline constexpr const char* DvResetCaption = " DV - SSTV - ATV átjátszók ";
inline constexpr const char* DvFilter = "DIGIT files (*.dvs)|*.dvs";

// A loaded panel, and the panel while its upload runs.
inline constexpr const char* ReadyCaption = " START ";
inline constexpr const char* UploadingCaption = " FELTÖLTÉS ";
// The port toggle.
inline constexpr const char* OpenCaption = "Megnyitás";
inline constexpr const char* CloseCaption = "Bezárás";
// A second click while the port is closed.
inline constexpr const char* NotOpenText = "   A ComPort nincs megnyitva  ";
inline constexpr const char* NotOpenCaption = "ComPort hiba";
// The close mark could not be sent.
inline constexpr const char* InvalidPortText = "   Érvénytelen ComPort";
inline constexpr const char* InvalidPortCaption = "Megnyitási hiba";
// A refused load.
inline constexpr const char* LoadErrorCaption = "Betöltési hiba";
// An upload cut short that the coder may still wait in.
inline constexpr const char* OpenRecordCaption = "Félbemaradt feltöltés";

// --- What went wrong ---------------------------------------------------------------------

// The text of the standard error display for `error`: what happened, what the user can do
// about it, and on the last line the system's own reason where it gave one. An exception the
// program does not know is shown as an unexpected error with its own text.
std::string WindowText(const std::exception& error);

// The box for a refused load (status other than Loaded/Cancelled), naming the file and the
// reason.
std::string LoadErrorText(const LoadResult& result);

// The file dialog of Windows failed with `code` (its number as "0x3003"); `kind` says what
// the number means where it is one the user can be told about.
enum class FileDialogFailure {
    OutOfMemory,
    Initialization,
    InvalidFileName,
    FileNameTooLong,
    Other
};
std::string FileDialogFailureText(FileDialogFailure kind, const std::string& code);

// --- The port diagnosis ------------------------------------------------------------------

// The adapter as the user knows it, e.g. "USB-soros átalakító (Prolific PL2303)".
std::string AdapterName(const DeviceRecord& device);
// Its entry in the port list: "USB-soros átalakító (Prolific PL2303) – nem működik (10-es kód)".
std::string AdapterListText(const AdapterFault& fault);
// What is wrong with it and what the user can do, for the window.
std::string AdapterAdviceText(const AdapterFault& fault);
// "A ttyUSB0 portot az fldigi (PID 4711) használja." and what to do, for the window.
std::string HolderText(const std::string& port, const PortHolder& holder);
// A file under the port's lock name that names no running program: what it is and the rm
// that clears it, for the window.
std::string LockTroubleText(const std::string& port, const LockFileTrouble& trouble);

// --- An upload cut short -----------------------------------------------------------------

// The message of a program that ends while the coder may still be inside an upload that was
// cut short ("A COM1 porton ..."): what happened and what the user does about it.
std::string OpenRecordText(const std::vector<std::string>& ports);
// The question when `port` opens while records cut on `others` (other devices) may still be
// open: is the coder on `port` the same one? Yes moves the record to `port`, where a "$" ends
// it first; the devices it was cut on are then no longer thought to be inside it.
std::string OpenRecordQuestion(const std::vector<std::string>& others, const std::string& port);

// --- The demo window ---------------------------------------------------------------------

// What the port list says of the demo's port.
inline constexpr const char* DemoPortDescription = "szimulált kódoló, kipróbáláshoz";
// The title of the window that lists what the simulated coder receives.
inline constexpr const char* DemoTitle = " Szimulált kódoló";

// Its lines: the port the coder waits on ("port: DEMO"), ...
std::string DemoPortText(const std::string& port);
// ... the line settings the far end set ("vonal: 19200 8N1, forgalomvezérlés nélkül"; speed 0
// when it has no standard number), ...
enum class DemoFlowControl { None, RtsCts, XonXoff, Both };
std::string DemoLineText(int baudRate, int dataBits, char parity, int stopBits,
                         DemoFlowControl flow);
// ... an upload, whole or cut short before its "$" ("feltöltés: VHF, 1330 adatbájt, „$” jellel
// lezárva"), `silenceMs` saying how long nothing came when that cut it, ...
enum class DemoCut { None, LineGone, LineSetAgain, Silence };
std::string DemoUploadText(const std::string& category, std::size_t dataBytes, DemoCut cut,
                           long long silenceMs);
// ... the close mark, ...
inline constexpr const char* DemoCloseMarkText = "záró jel: #";
// ... a byte the coder does not expect there ("0x41"), outside an upload or right after the
// upload of `cutCategory` was cut short, ...
std::string DemoViolationText(const std::string& byte, const std::string& cutCategory);
// ... the "$" that ends a record already listed as cut short, ...
std::string DemoRecordClosedText(const std::string& category);
// ... and the program's port closing.
inline constexpr const char* DemoPortClosedText = "a port bezárult";
// Added to a line whose bytes came around a change of the line settings.
inline constexpr const char* DemoLineUnknownText = ", a vonal beállítása ismeretlen";
