/*
 * Checks how full paths are shortened for storage and expanded again: a leading % stands for the
 * user data folder, %% for the drive of the program. An ini file beside the program signals
 * portable mode, which moves the data and temporary folders next to it. Mode and program place are
 * shared by the whole process, so a scoped helper restores them.
 */
#include "core/PortableMode.h"

#include "core/ProgramData.h"
#include "core/TempFiles.h"
#include "tests/core/ScratchHome.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

using test::Touch;
using test::TPlacedProgram;

TEST(PortablePaths, EncodeAndDecodeAroundTheUserDataFolder) {
    test::TScratchHome home;
    std::string data = GetDataFolder(4);
    EXPECT_EQ(data, home.Root + "home/Documents/Velmoran/");
    EXPECT_EQ(EncodePortablePath(data + "Backup/a.rtf"), "%Backup/a.rtf");
    // The match must end at a folder boundary: VelmoranOld merely begins with the same letters.
    EXPECT_EQ(EncodePortablePath(home.Root + "home/Documents/VelmoranOld/a.rtf"),
              home.Root + "home/Documents/VelmoranOld/a.rtf");
    EXPECT_EQ(EncodePortablePath("/elsewhere/a.rtf"), "/elsewhere/a.rtf"); // not portable
    EXPECT_EQ(DecodePortablePath("%"), data);
    EXPECT_EQ(DecodePortablePath("%Backup/a.rtf"), data + "Backup/a.rtf");
    EXPECT_EQ(DecodePortablePath(""), "");
    EXPECT_EQ(DecodePortablePath("/plain"), "/plain");
}

TEST(PortablePaths, PortableModeFollowsTheProgram) {
    test::TScratchHome home;
    TPlacedProgram program(home.Root + "stick/Velmoran/");
    EXPECT_FALSE(DetectPortableMode());
    Touch(home.Root + "stick/Velmoran/Velmoran.ini");
    EXPECT_TRUE(DetectPortableMode());
    // Detection only reports; this call makes the folders move.
    SetPortableMode(true);
    EXPECT_EQ(GetDataFolder(4), ProgramFolder());
    EXPECT_EQ(GetDataFolder(5), ProgramFolder() + "Spellcheck/");
    EXPECT_EQ(GetTempFolder(), ProgramFolder() + "Temp/");
    std::string other = home.Root + "docs/a.rtf";
    std::string encoded = EncodePortablePath(other);
    EXPECT_EQ(encoded, "%%" + other.substr(ProgramDrive().size()));
    EXPECT_EQ(DecodePortablePath(encoded), other);
    SetProgramDrivePathsEnabled(false);
    EXPECT_EQ(EncodePortablePath(other), other);
    // TPlacedProgram doesn't restore this switch, so the test must.
    SetProgramDrivePathsEnabled(true);
}

} // namespace
} // namespace vel
