#include "panel/SkinBitmapRef.h"

#include <gtest/gtest.h>

namespace {
// Tells when it is deleted.
struct watched : CAnimBitmap {
    bool* gone;
    explicit watched(bool* g) : gone(g) {}
    ~watched() override { *gone = true; }
};
} // namespace

TEST(SkinBitmapRef, TheLastHolderDeletesTheImage) {
    bool gone = false;
    SkinBitmapRef keep(new watched(&gone));
    {
        SkinBitmapRef a = keep;
        SkinBitmapRef b;
        b = a;
        SkinBitmapRef& same = b;
        b = same; // itself: nothing changes
        EXPECT_EQ(keep->ref_count, 3);
        a.Release();
        a.Release(); // twice: nothing more
        EXPECT_FALSE(a);
        EXPECT_EQ(keep->ref_count, 2);
    }
    EXPECT_EQ(keep->ref_count, 1);
    EXPECT_FALSE(gone);
    keep = SkinBitmapRef(); // the last one
    EXPECT_TRUE(gone);
}
