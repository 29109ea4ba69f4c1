/*
 * Implements a byte string whose copies share one reference-counted block until one of them is
 * changed. Code that writes in place first calls make_unique, which gives this string a block of
 * its own, and then set_length when the length changes. Other edits build a new string and assign
 * it. Empty strings share one static block that is neither counted nor freed, so code that counts,
 * frees or writes has to tell it apart. Case changes and trimming look at ASCII only.
 */
#include "framework/CString.h"
#include "framework/number_text.h"
#include "framework/utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// The shared empty buffer is never freed; its count is never touched.
struct EmptyBlock {
    // Read through a Rep pointer by empty_rep, so these fields must keep the layout of Rep.
    std::atomic<int> refs{1};
    int length = 0;
    int capacity = 0;
    char data[1] = {0};
};
EmptyBlock g_empty;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

CString::Rep* CString::empty_rep() noexcept {
    return reinterpret_cast<Rep*>(&g_empty);
}

CString::Rep* CString::alloc_rep(int capacity) {
    if (capacity < 0) throw std::bad_alloc();
    // The extra byte holds the terminating zero, which capacity does not count.
    void* mem = std::malloc(sizeof(Rep) + static_cast<size_t>(capacity) + 1);
    if (!mem) throw std::bad_alloc();
    Rep* r = new (mem) Rep;
    r->refs.store(1, std::memory_order_relaxed);
    r->length = 0;
    r->capacity = capacity;
    r->data()[0] = 0;
    return r;
}

void CString::release(Rep* r) noexcept {
    if (r == empty_rep()) return;
    // The thread that drops the last reference must see the other threads' work on the block
    // before freeing it, hence acquire as well as release.
    if (r->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        r->~Rep();
        std::free(r);
    }
}

CString::CString() noexcept : rep_(empty_rep()) {}
CString::CString(const char* s) : rep_(empty_rep()) {
    assign(s, s ? static_cast<int>(std::strlen(s)) : 0);
}
CString::CString(const char* s, int len) : rep_(empty_rep()) {
    if (!s || len < 0) len = 0;
    // A null pointer or negative length has become 0 here, for which assign does not read s.
    assign(s, len);
}
CString::CString(std::string_view s) : rep_(empty_rep()) {
    assign(s.data(), static_cast<int>(s.size()));
}
CString::CString(char c, int repeat) : rep_(empty_rep()) {
    if (repeat <= 0) return;
    make_unique(repeat);
    std::memset(rep_->data(), c, static_cast<size_t>(repeat));
    set_length(repeat);
}
CString::CString(const CString& o) noexcept : rep_(o.rep_) {
    if (rep_ != empty_rep()) rep_->refs.fetch_add(1, std::memory_order_relaxed);
}
CString::CString(CString&& o) noexcept : rep_(o.rep_) {
    o.rep_ = empty_rep();
}
CString::~CString() {
    release(rep_);
}

CString& CString::operator=(const CString& o) noexcept {
    // Strings that already share a block need no work, which covers self-assignment too.
    if (o.rep_ != rep_) {
        if (o.rep_ != empty_rep()) o.rep_->refs.fetch_add(1, std::memory_order_relaxed);
        release(rep_);
        rep_ = o.rep_;
    }
    return *this;
}
CString& CString::operator=(CString&& o) noexcept {
    if (this != &o) {
        release(rep_);
        rep_ = o.rep_;
        o.rep_ = empty_rep();
    }
    return *this;
}
CString& CString::operator=(const char* s) {
    CString tmp(s); // s may point into our own buffer
    *this = std::move(tmp);
    return *this;
}
CString& CString::operator=(char c) {
    *this = CString(c, 1);
    return *this;
}

void CString::assign(const char* s, int len) {
    if (len == 0) {
        release(rep_);
        rep_ = empty_rep();
        return;
    }
    // The new block is filled before the old one is released, since s may point into the old one.
    // If the allocation throws, the string is unchanged.
    Rep* r = alloc_rep(len);
    std::memcpy(r->data(), s, static_cast<size_t>(len));
    r->data()[len] = 0;
    r->length = len;
    release(rep_);
    rep_ = r;
}

// Ensures a private block with room for min_capacity characters, keeping the text. The shared
// empty block counts as shared, so even a request for 0 allocates. A private block that is too
// small grows by at least half: with length and capacity 10, a request for 11 gives max(11, 15) =
// 15. A copy of a shared block gets no such reserve.
void CString::make_unique(int min_capacity) {
    bool shared = rep_ == empty_rep() || rep_->refs.load(std::memory_order_acquire) != 1;
    if (!shared && rep_->capacity >= min_capacity) return;
    int cap = std::max(min_capacity, rep_->length);
    if (!shared) cap = std::max(cap, rep_->capacity + rep_->capacity / 2);
    Rep* r = alloc_rep(cap);
    // The extra byte brings the terminating zero along.
    std::memcpy(r->data(), rep_->data(), static_cast<size_t>(rep_->length) + 1);
    r->length = rep_->length;
    release(rep_);
    rep_ = r;
}

void CString::set_length(int len) {
    // The empty block serves all empty strings and must not be written to. Otherwise len must not
    // exceed the capacity.
    if (rep_ == empty_rep()) return;
    rep_->length = len;
    rep_->data()[len] = 0;
}

int CString::GetLength() const noexcept {
    return rep_->length;
}
void CString::Empty() {
    release(rep_);
    rep_ = empty_rep();
}
const char* CString::c_str() const noexcept {
    return rep_->data();
}

char CString::GetAt(int i) const {
    // An index outside the text answers 0 instead of failing; SetAt ignores such an index.
    if (i < 0 || i >= GetLength()) return 0;
    return rep_->data()[i];
}

void CString::SetAt(int i, char c) {
    if (i < 0 || i >= GetLength()) return;
    make_unique(GetLength());
    rep_->data()[i] = c;
}

CString& CString::operator+=(const CString& s) {
    if (s.IsEmpty()) return *this;
    // Shares the block of s instead of copying its text.
    if (IsEmpty()) return *this = s;
    // For s being *this, the extra reference also makes make_unique copy: "ab" += itself has n = 2
    // and m = 2, gets a new block of 4, and appends from the old one to give "abab".
    CString keep(s); // s may be *this
    int n = GetLength(), m = keep.GetLength();
    make_unique(n + m);
    std::memcpy(rep_->data() + n, keep.c_str(), static_cast<size_t>(m));
    set_length(n + m);
    return *this;
}
CString& CString::operator+=(const char* s) {
    return *this += CString(s);
}
CString& CString::operator+=(char c) {
    int n = GetLength();
    // Growth by half inside make_unique keeps a long run of single appends from copying the text
    // each time.
    make_unique(n + 1);
    rep_->data()[n] = c;
    set_length(n + 1);
    return *this;
}
CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, const char* b) {
    return a + CString(b);
}
CString operator+(const char* a, const CString& b) {
    return CString(a) + b;
}
CString operator+(const CString& a, char b) {
    CString r(a);
    r += b;
    return r;
}

// A null s compares as the empty string, and the result is brought down to -1, 0 or 1.
int CString::Compare(const char* s) const noexcept {
    int r = std::strcmp(c_str(), s ? s : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Folds only A to Z, byte by byte and without the locale. Reading the bytes as unsigned puts those
// above 127 after ASCII.
int CString::CompareNoCase(const char* s) const noexcept {
    const unsigned char* a = reinterpret_cast<const unsigned char*>(c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(s ? s : "");
    for (;; ++a, ++b) {
        int ca = (*a >= 'A' && *a <= 'Z') ? *a + 32 : *a;
        int cb = (*b >= 'A' && *b <= 'Z') ? *b + 32 : *b;
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

int CString::Find(char c, int start) const noexcept {
    if (start < 0) start = 0;
    for (int i = start; i < GetLength(); ++i)
        if (rep_->data()[i] == c) return i;
    return -1;
}

int CString::Find(const char* s, int start) const noexcept {
    if (start < 0) start = 0;
    // A start equal to the length is still allowed, so an empty s is found there.
    if (start > GetLength()) return -1;
    auto pos = view().find(s ? s : "", static_cast<size_t>(start));
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char c) const noexcept {
    for (int i = GetLength() - 1; i >= 0; --i)
        if (rep_->data()[i] == c) return i;
    return -1;
}

int CString::FindOneOf(const char* set) const noexcept {
    auto pos = view().find_first_of(set ? set : "");
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

CString CString::Mid(int first) const {
    // A start outside the text is put right by the other Mid. For "hello", first = -2 gives a
    // count of 7, clamped to the whole text, and first = 7 gives -2, which becomes 0.
    return Mid(first, GetLength() - first);
}
CString CString::Mid(int first, int count) const {
    int n = GetLength();
    if (first < 0) first = 0;
    if (first > n) first = n;
    if (count < 0) count = 0;
    // Compared with n - first rather than adding first and count, which could overflow.
    // "hello".Mid(3, 10) is cut to 2 characters, "lo".
    if (count > n - first) count = n - first;
    // The whole text is answered by sharing the block, not by copying.
    if (first == 0 && count == n) return *this;
    return CString(c_str() + first, count);
}
CString CString::Left(int count) const {
    return Mid(0, count);
}
CString CString::Right(int count) const {
    int n = GetLength();
    // Clamped before the call because the start depends on it: "hello".Right(2) becomes Mid(3, 2).
    if (count < 0) count = 0;
    if (count > n) count = n;
    return Mid(n - count, count);
}

void CString::MakeUpper() {
    // Leaves early so that an empty string keeps the shared block instead of getting one of its
    // own.
    if (IsEmpty()) return;
    make_unique(GetLength());
    for (char* p = rep_->data(); *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
}
void CString::MakeLower() {
    if (IsEmpty()) return;
    make_unique(GetLength());
    for (char* p = rep_->data(); *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + 32);
}
void CString::MakeReverse() {
    if (IsEmpty()) return;
    make_unique(GetLength());
    std::reverse(rep_->data(), rep_->data() + GetLength());
}
void CString::TrimLeft() {
    int i = 0;
    while (i < GetLength() && is_space(rep_->data()[i])) ++i;
    // For text of nothing but spaces, i equals the length and Mid answers an empty string.
    if (i) *this = Mid(i);
}
void CString::TrimRight() {
    int n = GetLength();
    while (n > 0 && is_space(rep_->data()[n - 1])) --n;
    if (n != GetLength()) *this = Left(n);
}

int CString::Replace(char from, char to) {
    int count = 0;
    for (int i = 0; i < GetLength(); ++i)
        if (rep_->data()[i] == from) ++count;
    // Counting first means that a string without a match keeps sharing its block.
    if (!count) return 0;
    make_unique(GetLength());
    for (char* p = rep_->data(); *p; ++p)
        if (*p == from) *p = to;
    return count;
}

int CString::Replace(const char* from, const char* to) {
    std::string_view f(from ? from : "");
    if (f.empty()) return 0;
    std::string out;
    std::string_view v = view();
    int count = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = v.find(f, pos);
        if (hit == std::string_view::npos) break;
        out.append(v.substr(pos, hit - pos));
        out.append(to ? to : "");
        // The search goes on behind the match in the old text, so replacements are not searched
        // again: "aaa" with "aa" replaced by "b" gives "ba" and a count of 1.
        pos = hit + f.size();
        ++count;
    }
    if (!count) return 0;
    out.append(v.substr(pos));
    *this = CString(out);
    return count;
}

int CString::Remove(char c) {
    std::string out;
    for (char x : view())
        if (x != c) out.push_back(x);
    int removed = GetLength() - static_cast<int>(out.size());
    if (removed) *this = CString(out);
    return removed;
}

int CString::Insert(int index, const char* s) {
    // Working on a copy lets s point into this string's own buffer. An index outside the text is
    // moved to the nearer end.
    std::string out(view());
    if (index < 0) index = 0;
    if (index > GetLength()) index = GetLength();
    out.insert(static_cast<size_t>(index), s ? s : "");
    *this = CString(out);
    return GetLength();
}

int CString::Delete(int index, int count) {
    if (index < 0) index = 0;
    // erase throws for a start beyond the end, so such an index is skipped here; a count that is
    // too large is cut by erase itself. A negative index becomes 0 without shortening count, so
    // Delete(-2, 3) removes the first three characters.
    if (count > 0 && index < GetLength()) {
        std::string out(view());
        out.erase(static_cast<size_t>(index), static_cast<size_t>(count));
        *this = CString(out);
    }
    return GetLength();
}

// The text is complete before the old block is released, so an argument may point into this
// string.
void CString::FormatV(const char* fmt, va_list args) {
    *this = CString(qv::vformat_c(fmt, args));
}

void CString::Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
}

CString CString::Formatted(const char* fmt, ...) {
    CString r;
    va_list args;
    va_start(args, fmt);
    r.FormatV(fmt, args);
    va_end(args);
    return r;
}

// The caller may write min_length characters and a terminating zero, and has to call ReleaseBuffer
// afterwards so that the stored length matches. Do not copy the string in between: the copy would
// share the block being written.
char* CString::GetBuffer(int min_length) {
    if (min_length < GetLength()) min_length = GetLength();
    if (min_length == 0) min_length = 1;
    make_unique(min_length);
    return rep_->data();
}

void CString::ReleaseBuffer(int new_length) {
    if (rep_ == empty_rep()) return;
    // A negative length means the text is measured, so the caller must have left a terminating
    // zero.
    if (new_length < 0) new_length = static_cast<int>(std::strlen(rep_->data()));
    if (new_length > rep_->capacity) new_length = rep_->capacity;
    set_length(new_length);
    // Gives up the private block and goes back to the shared empty one.
    if (new_length == 0) Empty();
}

std::u16string CString::to_utf16() const {
    std::u16string out;
    // Enough for well-formed UTF-8, which has at least as many bytes as UTF-16 units: a four-byte
    // character gives two.
    out.reserve(static_cast<size_t>(GetLength()));
    each_utf16(
        c_str(), GetLength(),
        [](void* o, const char16_t* units, int count) {
            static_cast<std::u16string*>(o)->append(units, static_cast<size_t>(count));
        },
        &out);
    return out;
}

CString CString::from_utf16(const char16_t* s, int units) {
    std::string out;
    if (!s || units <= 0) return CString();
    out.reserve(static_cast<size_t>(units));
    for (int i = 0; i < units; ++i) {
        unsigned cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The step
            // after it skips the second half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form, so the replacement
            // character takes its place.
            cp = 0xFFFD;
        }
        append_utf8(out, cp);
    }
    return CString(out);
}
