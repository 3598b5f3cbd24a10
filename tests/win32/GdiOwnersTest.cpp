#include "Win32.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Window handles that are numbers, and a record of what was given back.
std::vector<std::pair<HWND, int>> givenBack;

struct CountedWindowTraits {
    using Type = HDC;
    static HDC Get(HWND window) { return window ? reinterpret_cast<HDC>(7) : nullptr; }
    static void Give(HWND window, HDC handle) {
        givenBack.emplace_back(window, static_cast<int>(reinterpret_cast<INT_PTR>(handle)));
    }
};

TEST(GdiOwnersTest, GiveBackWhatTheyGotWithTheSameWindow) {
    givenBack.clear();
    const HWND window = reinterpret_cast<HWND>(42);
    {
        const quorvel::WindowHandle<CountedWindowTraits> got(window);
        EXPECT_TRUE(got);
        const quorvel::WindowHandle<CountedWindowTraits> none(nullptr);
        EXPECT_FALSE(none);
        EXPECT_TRUE(givenBack.empty());
    }
    EXPECT_EQ(givenBack, (std::vector<std::pair<HWND, int>>{{window, 7}}));
}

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
