#pragma once
// The typed variable of the markup layer: a named slot that is empty or owns one heap value of
// one of the 32 value types of QtmlTypeIds.h. A variable takes its type at its first typed access
// and keeps it until an assignment from an empty variable empties it again; an access with
// another type shows the "Type Manipulation Error!!" box and raises exception. Tags keep their
// properties in tables of these. Main thread only.

#include "RGUI/QtmlTypeIds.h"

#include <new>
#include <string>
#include <type_traits>

class CQtmlVar
{
public:
    CQtmlVar() = default;
    // An empty variable, then assignment from the source: its name, type and a deep copy.
    CQtmlVar(const CQtmlVar& other) { *this = other; }
    CQtmlVar(CQtmlVar&& other) noexcept;
    ~CQtmlVar() { Free(); }

    // Copies the name first; an empty source empties this variable, any other copies the value
    // deeply into a variable that is empty or holds the same type, and fails on another type
    // (which keeps its value but has the new name). Self-assignment changes nothing.
    CQtmlVar& operator=(const CQtmlVar& other);

    // Creates the new value of T in an empty variable ("DOUBLE ALLOCATION!!" over a value).
    template <class T>
    T& New();
    // Fails with "INVALID TYPE REQUESTED." unless the variable holds a T (so always when empty).
    template <class T>
    void Check() const;
    // The typed access: creates a T in an empty variable, else checks for T.
    template <class T>
    T& Access();
    // Stores a copy of the value through the typed access.
    template <class T>
    T& Set(const T& value);
    // Releases the value; the variable is empty afterwards.
    void Free();

    // Values of a word or less that copy as bytes (flags, numbers, handles) live inside the
    // variable, so a tag copy makes no block for each of them.
    template <class T>
    static constexpr BIT IsInline()
    {
        return sizeof(T) <= sizeof(U64) && alignof(T) <= alignof(U64) && std::is_trivially_copyable_v<T>;
    }

    U32 GetType() const { return type_; }
    BIT IsEmpty() const { return type_ == QtmlTypeIdEmpty; }
    std::string GetName() const { return name_; }
    std::string SetName(const std::string& name);

private:
    [[noreturn]] static void TypeError_(const char* text);

    void* value_ = nullptr; // of the type that type_ names; null exactly while type_ is 0
    U32 type_ = QtmlTypeIdEmpty;
    alignas(U64) unsigned char local_[sizeof(U64)] = {}; // the value of an inline type
    std::string name_ = "NOT SET";
};

template <class T>
T& CQtmlVar::New()
{
    constexpr U32 id = QtmlTypeId<T>();
    static_assert(id != QtmlTypeIdNone, "a typed variable holds only the types of QtmlValueTypes");
    if (value_ != nullptr)
        TypeError_("DOUBLE ALLOCATION!!");
    T* value = nullptr;
    if constexpr (IsInline<T>())
        value = ::new (static_cast<void*>(local_)) T();
    else
        value = new T();
    value_ = value;
    type_ = id;
    return *value;
}

template <class T>
void CQtmlVar::Check() const
{
    static_assert(QtmlTypeId<T>() != QtmlTypeIdNone, "a typed variable holds only the types of QtmlValueTypes");
    if (type_ != QtmlTypeId<T>())
        TypeError_("INVALID TYPE REQUESTED.");
}

template <class T>
T& CQtmlVar::Access()
{
    if (type_ == QtmlTypeIdEmpty)
        return New<T>();
    Check<T>();
    return *static_cast<T*>(value_);
}

template <class T>
T& CQtmlVar::Set(const T& value)
{
    T& stored = Access<T>();
    stored = value;
    return stored;
}
