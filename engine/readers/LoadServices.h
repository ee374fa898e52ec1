#pragma once
// What a load shares with the parts it calls on (the password check, the fix-ups after the
// reader): the process-wide state of loading, the services of the main window, the
// dispatcher and the password dialog, and the messages the user sees. TDoc::Load (Load.h)
// defines them.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;

// Process-wide state of loading: kept across loads, saved and restored around nested ones.
struct TLoadEnvironment {
    bool ShowProgress = false; // the running load shows progress in the status bar
    // The password the user chose to try on every encrypted document, kept enciphered
    // (TEncryptionManager::EncryptMemoryText); empty when none.
    std::string SharedPassword;
    // Bytes of the reused work block that loads read files through; a nested load gets a
    // fresh one.
    std::vector<uint8_t> WorkBlock;
    bool WorkBlockInUse = false;
};
TLoadEnvironment& LoadEnvironment();

// What a load asks of the rest of the program: the main window installs its own, which
// answers every one of these from the dispatcher, the status bar and the password dialog.
// TRecordingLoadServices answers where no window is.
class TLoadServices {
public:
    virtual ~TLoadServices() = default;
    // Status-bar progress and message.
    virtual void BeginProgress(int64_t maximum, const std::string& text) = 0;
    virtual void SetProgress(int64_t position) = 0;
    virtual void EndProgress(bool complete) = 0;
    virtual void SetStatusMessage(const std::string& text) = 0; // empty clears it
    virtual std::string FormatPathForDisplay(const std::string& path) = 0;

    // The dispatcher's states.
    virtual bool OpeningReadOnly() = 0;       // opens documents for reading only
    virtual bool InsertingFile() = 0;         // a file goes into another document
    virtual bool InsertingClip() = 0;         // a clip goes into another document
    virtual bool OpeningTemplate() = 0;       // the load opens a template
    virtual bool ReopeningDocuments() = 0;    // reopening the last session's files
    virtual bool BatchConversionActive() = 0; // a batch conversion reports for itself

    // Templates: the template of a format for new documents, and the template document
    // itself. `open` tells whether it is one of the open documents (the caller must not
    // free it then); nullptr for no template.
    virtual std::string TemplateNameForFormat(int32_t format) = 0;
    virtual TDoc* OpenTemplate(const std::string& name, bool& open) = 0;
    virtual bool IsInTemplatesFolder(const std::string& path) = 0;

    // The password the dispatcher remembers for reopening a file (enciphered); false when
    // it remembers none for that file.
    virtual bool RememberedPassword(const std::string& fileName, std::string& password) = 0;
    // The "Specify Password" dialog: the typed password, or false when cancelled.
    virtual bool AskOpeningPassword(const std::string& fileName, std::string& password) = 0;

    // Pictures the document links from the web are fetched (PictureDownloads.h); previews
    // fetch none.
    virtual bool FetchLinkedPictures() = 0;
    // A document shown at once left its linked pictures to arrive in the background: the
    // timer that polls them must run.
    virtual void PictureDownloadsStarted() = 0;
};

// The services of a process without a window (tests, tools): no dispatcher state is set,
// templates are read from the templates folder (the built-in plain-text template when that
// file is missing), nobody can type a password (cancelled), and what the load said is
// recorded.
class TRecordingLoadServices : public TLoadServices {
public:
    void BeginProgress(int64_t maximum, const std::string& text) override;
    void SetProgress(int64_t position) override { ProgressPosition = position; }
    void EndProgress(bool) override {}
    void SetStatusMessage(const std::string& text) override { StatusMessages.push_back(text); }
    std::string FormatPathForDisplay(const std::string& path) override { return path; }

    bool OpeningReadOnly() override { return false; }
    bool InsertingFile() override { return false; }
    bool InsertingClip() override { return false; }
    bool OpeningTemplate() override { return false; }
    bool ReopeningDocuments() override { return false; }
    bool BatchConversionActive() override { return false; }

    std::string TemplateNameForFormat(int32_t format) override;
    TDoc* OpenTemplate(const std::string& name, bool& open) override;
    bool IsInTemplatesFolder(const std::string& path) override;

    bool RememberedPassword(const std::string& fileName, std::string& password) override;
    bool AskOpeningPassword(const std::string& fileName, std::string& password) override;

    bool FetchLinkedPictures() override { return true; }
    void PictureDownloadsStarted() override {}

    std::vector<std::string> ProgressTexts;
    std::vector<std::string> StatusMessages;
    int64_t ProgressPosition = 0;
    int32_t PasswordDialogs = 0;
};
TLoadServices& LoadServices();
void SetLoadServices(TLoadServices* services); // nullptr: a TRecordingLoadServices again

// Messages of loading, as the user sees them (%s: the file, then the format's name).
inline constexpr std::string_view MsgCannotOpenFile = "Cannot open file \"%s\".";
inline constexpr std::string_view MsgFileLocked =
    "File \"%s\" is used by another program. Make a copy?";
inline constexpr std::string_view MsgCopyFailed = "Error making a copy of file \"%s\".";
inline constexpr std::string_view MsgReadError = "Error reading file \"%s\".";
inline constexpr std::string_view MsgWrongFormat =
    "File \"%s\" is not a valid file in format \"%s\". Attempt to detect real format of the "
    "file?";
inline constexpr std::string_view MsgBinaryText =
    "File \"%s\" does not seem to be a valid text document in any of the formats supported "
    "by Velmoran. Would you still like to open it in Velmoran as a plain text document?";
inline constexpr std::string_view MsgOpenError = "Error opening document \"%s\".";
inline constexpr std::string_view MsgNoReader =
    "File \"%s\" is a document in format \"%s\", which Velmoran cannot open.";
// %s: the file, then the limit it is past (LoadStatusText).
inline constexpr std::string_view MsgPastLimit =
    "Document \"%s\" cannot be opened: %s, the limit of what Velmoran opens.";
inline constexpr std::string_view MsgDamaged =
    "Error opening document \"%s\": %s. The document may be damaged.";
inline constexpr std::string_view MsgIncorrectPassword =
    "Incorrect password. Would you like to try opening this encrypted document with another "
    "password?";
inline constexpr std::string_view MsgLoadingProgress = "Loading document \"%s\" ...";
inline constexpr std::string_view MsgCheckProgress = "CRC check ...";

// A message text with each "%s" replaced by the next argument.
std::string FormatLoadMessage(std::string_view text, std::initializer_list<std::string> args);

// Retry questions ("Cannot open file", "Error reading file", the copy) end after this many
// answers of Retry: a question that repeats without anything changing has its answer.
inline constexpr int32_t MaxLoadRetries = 3;
// Asks an error question with Retry and Cancel; true for Retry. Without a window the
// answer is Cancel.
bool AskLoadRetry(const std::string& text);

} // namespace vel
