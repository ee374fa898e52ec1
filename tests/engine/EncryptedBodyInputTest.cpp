// The deciphering input of encrypted documents on its own: the bytes it gives, a wrong
// password refused on the first block, a file cut short while the worker reads ahead, a
// reader that stops early, and where a damaged body shows.

#include "core/Encrypt.h"
#include "engine/readers/EncryptedOpen.h"
#include "tests/engine/LoadTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

namespace vel::test {
namespace {

class EncryptedBodyInput : public LoadTest {
protected:
    // An RTF body of about 1.3 MB: more blocks than the input holds at once.
    void SetUp() override {
        LoadTest::SetUp();
        body_ = "{\\rtf1 ";
        for (int32_t i = 0; body_.size() < 1300000; ++i)
            body_ += "line " + std::to_string(i) + " of the body\\par ";
        body_ += "}";
        file_ = EncryptDocument(body_, "pw");
        path_ = Write("body.cod", file_);
        handle_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(handle_, 0);
    }
    void TearDown() override {
        if (handle_ >= 0) close(handle_);
        LoadTest::TearDown();
    }
    int64_t Size() const { return static_cast<int64_t>(file_.size()); }

    std::string body_, file_, path_;
    int handle_ = -1;
};

TEST_F(EncryptedBodyInput, GivesTheHeaderThenTheBodyAndChecksItsEnd) {
    std::unique_ptr<TEncryptedBodyInput> input;
    ASSERT_TRUE(TEncryptedBodyInput::Open(handle_, Size(), path_, "pw", input).Ok());
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->Size(), Size() - EncryptedCheckSize);
    std::string read;
    for (int c = input->Next(); c >= 0; c = input->Next())
        read += static_cast<char>(c);
    EXPECT_FALSE(input->Failed());
    EXPECT_EQ(read.substr(0, EncryptedHeaderSize), file_.substr(0, EncryptedHeaderSize));
    EXPECT_TRUE(read.substr(EncryptedHeaderSize) == body_);
    EXPECT_TRUE(input->Finish().Ok());

    // A reader that stops after a few bytes: the rest is still checked.
    ASSERT_TRUE(TEncryptedBodyInput::Open(handle_, Size(), path_, "pw", input).Ok());
    for (int i = 0; i < 100; ++i)
        input->Next();
    EXPECT_TRUE(input->Finish().Ok());
}

TEST_F(EncryptedBodyInput, AWrongPasswordIsRefusedOnTheFirstBlock) {
    std::unique_ptr<TEncryptedBodyInput> input;
    const TDecryptResult result = TEncryptedBodyInput::Open(handle_, Size(), path_, "pW", input);
    EXPECT_EQ(result.Status, TDecryptStatus::WrongPassword);
    EXPECT_EQ(input, nullptr);
}

// The worker reads ahead of the reader by a few blocks only; the file shrinks below the
// block it reaches next. The reader gets an error, not a hang, and the check says so.
TEST_F(EncryptedBodyInput, AFileCutShortEndsInAReadError) {
    std::unique_ptr<TEncryptedBodyInput> input;
    ASSERT_TRUE(TEncryptedBodyInput::Open(handle_, Size(), path_, "pw", input).Ok());
    ASSERT_EQ(ftruncate(handle_, Size() - 200000), 0);
    int64_t count = 0;
    while (input->Next() >= 0)
        ++count;
    EXPECT_TRUE(input->Failed());
    EXPECT_LT(count, Size() - 200000);
    const TDecryptResult result = input->Finish();
    EXPECT_EQ(result.Status, TDecryptStatus::ReadFailed);
}

// A body whose check value is damaged names the first byte no RTF holds, wherever it lies:
// within the first block, at either side of a stretch the search tests at once, in a later
// block and at the body's end.
TEST_F(EncryptedBodyInput, ADamagedCheckNamesTheFirstByteNoRtfHolds) {
    for (const size_t at : {size_t{5}, size_t{63}, size_t{64}, size_t{65536 + 127},
                            size_t{3 * 65536}, body_.size() - 2}) {
        SCOPED_TRACE(at);
        std::string body = body_;
        body[at] = '\x01';
        body[body.size() - 1 - (at == body.size() - 2 ? 0 : 1)] = '\x02'; // a later one too
        std::string file = EncryptDocument(body, "pw");
        file.back() = static_cast<char>(file.back() ^ 0x55);
        const std::string path = Write("damaged.cod", file);
        const int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(handle, 0);
        std::unique_ptr<TEncryptedBodyInput> input;
        const auto size = static_cast<int64_t>(file.size());
        ASSERT_TRUE(TEncryptedBodyInput::Open(handle, size, path, "pw", input).Ok());
        while (input->Next() >= 0) {
        }
        const TDecryptResult result = input->Finish();
        EXPECT_EQ(result.Status, TDecryptStatus::DamagedBody);
        EXPECT_EQ(result.Offset, EncryptedHeaderSize + static_cast<int64_t>(at));
        input.reset();
        close(handle);
    }
}

} // namespace
} // namespace vel::test
