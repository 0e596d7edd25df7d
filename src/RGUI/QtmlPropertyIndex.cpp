/*
 * Finds a name by hashing it to a bucket and comparing the names at the positions stored there.
 * Buckets hold positions only, so each call needs the list the index was built from.
 */
#include "RGUI/QtmlPropertyIndex.h"

#include "Fwk/Hash/MurmurHash2A.h"
#include "RGUI/Lexer/CRavenGuiLexerFn.h"

void QtmlPropertyIndex::Build(const QtmlNameList& names)
{
    for (std::vector<U32>& bucket : buckets_)
        bucket.clear();
    built_ = true;
    for (std::size_t i = 0; i < names.size(); ++i)
        Add(names[i], U32(i), names);
}

void QtmlPropertyIndex::Add(std::string_view name, U32 position, const QtmlNameList& names)
{
    std::vector<U32>& bucket = buckets_[BucketOf(name)];
    // Different names can share a bucket, so the text decides; a repeated name adds nothing.
    for (U32 at : bucket)
        if (at < names.size() && names[at] == name)
            return;
    bucket.push_back(position);
}

U32 QtmlPropertyIndex::Find(std::string_view name, const QtmlNameList& names) const
{
    for (U32 at : buckets_[BucketOf(name)])
        if (at < names.size() && names[at] == name)
            return at;
    return NotFound;
}

U32 QtmlPropertyIndex::BucketOf(std::string_view name)
{
    // Hashed with its terminating zero; short names from the stack.
    char small[64];
    // 63 characters plus the zero just fit; longer names hash the same bytes from a string.
    if (name.size() < sizeof small) {
        name.copy(small, name.size());
        small[name.size()] = '\0';
        return Hash8(small, S32(name.size() + 1), QtmlNameSeed);
    }
    const std::string key(name);
    return Hash8(key.c_str(), S32(key.size() + 1), QtmlNameSeed);
}
