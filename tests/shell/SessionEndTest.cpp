/*
 * Covers two parts of ending a session: a termination signal is noted and makes a descriptor
 * readable until the request is taken, and safe copies are attempted for each document in the
 * dispatcher, with the successes counted.
 */
#include "shell/SessionEnd.h"

#include "engine/model/Document.h"
#include "engine/model/Formats.h"
#include "shell/DocDisp.h"
#include "shell/ShellManagers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <stdexcept>

namespace vel {
namespace {

TEST(SessionEndTest, TerminationSignalIsOnlyNotedAndWakesTheLoop) {
    ASSERT_TRUE(InstallTerminationHandler());
    ASSERT_GE(TerminationFileDescriptor(), 0);
    TakeTerminationRequest();

    raise(SIGTERM);
    raise(SIGTERM); // a second one before the loop woke is the same request
    EXPECT_TRUE(TerminationRequested());
    pollfd wake{TerminationFileDescriptor(), POLLIN, 0};
    // The zero timeout makes poll answer at once: 1 while the request waits, and 0 below, since
    // one take clears both signals.
    ASSERT_EQ(poll(&wake, 1, 0), 1);
    EXPECT_TRUE(TakeTerminationRequest());
    EXPECT_FALSE(TerminationRequested());
    EXPECT_EQ(poll(&wake, 1, 0), 0);
    EXPECT_FALSE(TakeTerminationRequest());
}

TEST(SessionEndTest, SafeCopiesOfEveryDocumentEvenWhenOneFails) {
    EngineUnitInit(0x0409);
    TDocDispatcher dispatcher;
    EXPECT_EQ(WriteSafeCopies(dispatcher), 0);
    std::vector<TDoc*> documents;
    for (int i = 0; i < 3; ++i)
        documents.push_back(dispatcher.AddDocument(std::make_unique<TDoc>()));
    EXPECT_EQ(WriteSafeCopies(dispatcher), 0); // no safe-copy writer yet: nothing written

    std::vector<TDoc*> copied;
    ShellManagers().WriteSafeCopy = [&](TDoc& doc) {
        copied.push_back(&doc);
        if (&doc == documents[0]) throw std::runtime_error("disk full");
        return &doc != documents[1];
    };
    // The first document throws, the second reports false and the third succeeds, hence 1,
    // although all three were tried.
    EXPECT_EQ(WriteSafeCopies(dispatcher), 1);
    EXPECT_EQ(copied, documents);
    // The hook refers to locals of this test, so it must not outlive them.
    ShellManagers() = TShellManagers();
}

} // namespace
} // namespace vel
