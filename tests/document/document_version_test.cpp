/*
 * Checks that a document_version_scope sets the file version for its own thread only and puts the
 * previous one back however it is left, and that it gathers missing module types into one message
 * when it ends.
 */
#include "document/document_file_version.h"
#include "framework/message_box.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

TEST(DocVersionThreads, DocumentVersionIsPerThread) {
    document_version_scope outer(58);
    {
        document_version_scope inner(79);
        EXPECT_EQ(document_file_version(), 79);
    }
    EXPECT_EQ(document_file_version(), 58);
    int other = 0;
    std::thread t([&] { other = document_file_version(); });
    t.join();
    EXPECT_EQ(other, current_document_version);
    try {
        document_version_scope failing(8);
        throw std::runtime_error("load failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(document_file_version(), 58);
}

TEST(DocVersion, MissingTypesAreReportedOncePerLoad) {
    qv::scoped_capture boxes;
    note_missing_module_type("Lost"); // outside a load: nobody collects it
    {
        document_version_scope scope(95000);
        note_missing_module_type("Lost");
        note_missing_module_type("Gone");
        note_missing_module_type("Lost");
        note_missing_module_type("");
        EXPECT_EQ(scope.missing_module_types().size(), 2u);
    }
    // Of the four notes inside the scope two names remain, in the order first met: the repeat and
    // the empty name are dropped.
    ASSERT_EQ(boxes.sink.count(), 1u);
    EXPECT_NE(boxes.sink.last_text().Find("\"Lost\", \"Gone\""), -1);
    { document_version_scope clean(95000); }
    EXPECT_EQ(boxes.sink.count(), 1u);
}
