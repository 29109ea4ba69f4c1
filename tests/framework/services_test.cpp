/*
 * Checks four small services on their own: message boxes, handles that stand for pointers, the
 * exception boundary and path helpers. While a scoped_capture lives, message boxes and the reports
 * of guarded land in its sink, where the tests count and read them.
 */
#include "framework/boundary.h"
#include "framework/handle_registry.h"
#include "framework/message_box.h"
#include "framework/os.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST(MessageBox, CaptureAndDefaultButtons) {
    qv::scoped_capture cap;
    // Under capture the default button is the answer: the second of Yes and No is No, and with no
    // default flag the first one, OK.
    EXPECT_EQ(qv::message_box("a %s b", "T", qv::MB_YESNO | qv::MB_DEFBUTTON2), qv::IDNO);
    EXPECT_EQ(qv::message_box("x", "T", qv::MB_OKCANCEL), qv::IDOK);
    ASSERT_EQ(cap.sink.count(), 2u);
    // The text is taken as it is, so a "%s" in it is not expanded.
    EXPECT_STREQ(cap.sink.at(0).text, "a %s b");
}

TEST(HandleRegistry, HandsOutAndForgets) {
    int a, b;
    qv::msg_handle ha = qv::handle_registry::acquire(&a);
    qv::msg_handle hb = qv::handle_registry::acquire(&b);
    EXPECT_NE(ha, qv::no_handle);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(qv::handle_registry::lookup(ha), &a);
    qv::handle_registry::release(ha);
    // A released handle looks up as null and not as the old pointer, so a late message can't reach
    // an object that is gone.
    EXPECT_EQ(qv::handle_registry::lookup(ha), nullptr);
    EXPECT_EQ(qv::handle_registry::lookup(qv::no_handle), nullptr);
    qv::handle_registry::release(hb);
}

TEST(Boundary, ExceptionsBecomeFallbackAndAReport) {
    qv::scoped_capture cap;
    // The return type is spelled out because a lambda that only throws would be deduced as void,
    // which doesn't match the fallback -1.
    int r = qv::guarded("dispatch", -1, []() -> int { throw std::runtime_error("boom"); });
    EXPECT_EQ(r, -1);
    ASSERT_EQ(cap.sink.count(), 1u);
    EXPECT_NE(cap.sink.last_text().Find("boom"), -1);
}

TEST(Os, PathsAndFolders) {
    EXPECT_STREQ(qv::native_path("a\\b\\c.txt"), "a/b/c.txt");
    EXPECT_TRUE(qv::is_foreign_absolute_path("C:\\x"));
    EXPECT_TRUE(qv::is_foreign_absolute_path("/x"));
    EXPECT_FALSE(qv::is_foreign_absolute_path("x\\y"));
    EXPECT_FALSE(qv::library_path().IsEmpty());
    EXPECT_EQ(qv::file_write_time("/no/such/file"), 0);
}
