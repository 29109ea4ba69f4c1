// SHA-256 against the standard test vectors, fed whole and in pieces that
// cross the 64-byte blocks.
#include "framework/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST(Sha256, StandardVectors) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
         "mnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(qv::sha256::hex_of(text.data(), text.size()), want) << text.size() << " bytes";
        // In pieces of 1, 63 and 65 bytes: the same digest.
        for (size_t piece : {size_t{1}, size_t{63}, size_t{65}}) {
            if (text.size() > 100000 && piece == 1) continue;
            qv::sha256 h;
            for (size_t at = 0; at < text.size(); at += piece) h.update(text.data() + at, std::min(piece, text.size() - at));
            EXPECT_EQ(qv::sha256::hex(h.finish()), want) << text.size() << " bytes by " << piece;
        }
    }
    // 55 and 56 bytes: the length field still fits in the last block, or no longer.
    EXPECT_EQ(qv::sha256::hex_of(std::string(55, 'a').data(), 55),
              "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
    EXPECT_EQ(qv::sha256::hex_of(std::string(56, 'a').data(), 56),
              "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
}
