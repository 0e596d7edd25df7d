/*
 * Copies, assigns and releases values whose type is known only as a number at run time. A table
 * built at compile time from the list of value types gives each id its clone, assign and destroy
 * functions. Assignment and Free look them up by type id, and small trivially copyable values are
 * built inside the variable instead of on the heap.
 */
#include "RGUI/CQtmlVar.h"

#include "Fwk/CanThrow.h"
#include "Fwk/Log.h"

#include <array>
#include <cstring>
#include <utility>

namespace
{
// What the variable does with a value by its id alone; an inline value is made in the
// variable's own room and needs no release.
struct ValueOps
{
    void* (*clone)(const void* value, void* room);
    void (*assign)(void* target, const void* source);
    void (*destroy)(void* value);
};

template <class T>
constexpr ValueOps OpsOf()
{
    if constexpr (CQtmlVar::IsInline<T>()) {
        return {
            [](const void* value, void* room) -> void* { return ::new (room) T(*static_cast<const T*>(value)); },
            [](void* target, const void* source) { *static_cast<T*>(target) = *static_cast<const T*>(source); },
            [](void*) {},
        };
    } else {
        return {
            [](const void* value, void*) -> void* { return new T(*static_cast<const T*>(value)); },
            [](void* target, const void* source) { *static_cast<T*>(target) = *static_cast<const T*>(source); },
            [](void* value) { delete static_cast<T*>(value); },
        };
    }
}

template <std::size_t... K>
constexpr std::array<ValueOps, sizeof...(K)> MakeOps(std::index_sequence<K...>)
{
    return {OpsOf<QtmlValueType<U32(K + 1)>>()...};
}

// Row k serves id k + 1.
constexpr std::array<ValueOps, QtmlValueTypes::size> Ops = MakeOps(std::make_index_sequence<QtmlValueTypes::size>());

// Id 0, the empty variable, has no row, and 0 - 1 would wrap to a huge index; callers rule it out
// first.
const ValueOps& OpsFor(U32 type) { return Ops[type - 1]; }
} // namespace

CQtmlVar::CQtmlVar(CQtmlVar&& other) noexcept
    : value_(std::exchange(other.value_, nullptr)), type_(std::exchange(other.type_, QtmlTypeIdEmpty)),
      name_(std::move(other.name_))
{
    // An inline value's pointer leads into the source object, so its bytes are copied and the
    // pointer is turned to this variable's own room. A heap value just changes hands.
    if (value_ == other.local_) {
        std::memcpy(local_, other.local_, sizeof local_);
        value_ = local_;
    }
}

CQtmlVar& CQtmlVar::operator=(const CQtmlVar& other)
{
    name_ = other.name_;
    if (other.type_ == QtmlTypeIdEmpty) {
        Free();
        return *this;
    }
    if (&other == this)
        return *this;
    const ValueOps& ops = OpsFor(other.type_);
    if (type_ == QtmlTypeIdEmpty) {
        // The type is set only after the clone, so the variable stays empty if copying throws.
        value_ = ops.clone(other.value_, local_);
        type_ = other.type_;
    } else {
        if (type_ != other.type_)
            TypeError_("INVALID TYPE REQUESTED.");
        ops.assign(value_, other.value_);
    }
    return *this;
}

void CQtmlVar::Free()
{
    // The type picks the destroy function, so it must not be cleared before this call.
    if (value_ != nullptr)
        OpsFor(type_).destroy(value_);
    value_ = nullptr;
    type_ = QtmlTypeIdEmpty;
}

std::string CQtmlVar::SetName(const std::string& name)
{
    name_ = name;
    return name_;
}

void CQtmlVar::TypeError_(const char* text)
{
    ErrorMessageBox(text, "Type Manipulation Error!!");
    throw exception(text);
}
