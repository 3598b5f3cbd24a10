#include "Win32.h"

#include <gtest/gtest.h>

namespace {

// A font selected into a device context for a while: the context has its old font back before the
// font goes, and the font's owner deletes it, as the windows do with the fonts that a change of
// resolution replaces.
TEST(GdiOwnersTest, SelectedFontIsDeselectedBeforeItIsDeleted) {
    const quorvel::MemoryDc dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    const HGDIOBJ before = GetCurrentObject(dc.get(), OBJ_FONT);
    LOGFONTW design{};
    design.lfHeight = -24;
    lstrcpynW(design.lfFaceName, L"Tahoma", LF_FACESIZE);
    HFONT font = nullptr;
    {
        const quorvel::GdiObject<HFONT> owner(CreateFontIndirectW(&design));
        ASSERT_TRUE(owner);
        font = owner.get();
        {
            const quorvel::SelectedObject selected(dc.get(), font);
            EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), font);
        }
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), before);
        EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
    }
    EXPECT_EQ(GetObjectType(font), 0u);
}

} // namespace
