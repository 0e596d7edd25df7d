#pragma once
// The one wrapper of every engine function: it reads each parameter of the typed implementation
// from the argument packet with the reader its C++ type selects, calls the implementation, and
// writes its result with the writer its return type selects. The dispatch table
// binds each row's implementation with BindEngineFunction, which checks at compile time that the
// kinds deduced from the signature are those of the function's descriptor row.
//
// Readers by parameter type (position = the parameter's place):
//   integer types     the 64-bit value at the position, narrowed by the usual conversion
//   F64               the double at the position
//   std::string       a copy of the text at the position
//   std::string_view  the text at the position in the argument packet, for an implementation
//                     that only looks at it during the call (a name to look up)
//   LUCID             the identity whose text stands at the position
//   std::vector<S64>  the integers from the position to the last value (integer array)
//   std::vector<F64>  the same as doubles (float array)
//   std::vector<U32>  the low 32 bits of every value of the packet (object id list)
//   ScriptCode        the same, for the script runner's code arguments
// A value the packet does not hold reads as 0, 0.0, "" or the all-zero LUCID.
//
// Writers by return type; a result overwrites all 4096 bytes of the result packet, as a fresh
// packet holding just that result:
//   void                 nothing is written
//   integer types        one 64-bit value: signed types sign-extended, BIT and unsigned types
//                        (QGEID, MUSIC, SOUND, object and layer ids, file types) zero-extended
//   F64, std::string, LUCID   one double, one text (cut to 4030 bytes), one LUCID text
//   std::array<S64, N>   N integers (several integer results)
//   std::array<F64, N>   N doubles (several float results)
//   std::vector<S64>, std::vector<F64>   one value per element, the first 14
//   std::vector<U32>     one value holding the ids, 8 bytes each, the first 503
// Every argument is read before the result is written, so one packet may serve as both.

#include "Main/Types/CValuePacket.h"
#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionRows.h"
#include "___Game/EngineFunctionTable.h"
#include "_InstanceClasses/EngineFunctionDescriptor.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// The code block argument of the script runner's control operations.
struct ScriptCode
{
    std::vector<U32> words;
};

struct EngineFunctionBinding
{
    U16 id = 0;
    EngineFunctionEntry entry = nullptr;
};

namespace EngineFunctionWrapping {

template <class T>
inline constexpr BIT IsStdArray = false;
template <class T, std::size_t N>
inline constexpr BIT IsStdArray<std::array<T, N>> = true;

template <class T>
inline constexpr BIT Unsupported = false;

template <class T>
constexpr U08 ArgumentTypeOf()
{
    if constexpr (std::is_integral_v<T>)
        return ValueType::Integer;
    else if constexpr (std::is_same_v<T, F64>)
        return ValueType::Float;
    else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>)
        return ValueType::Text;
    else if constexpr (std::is_same_v<T, LUCID>)
        return ValueType::Lucid;
    else if constexpr (std::is_same_v<T, std::vector<S64>>)
        return ValueType::IntegerList;
    else if constexpr (std::is_same_v<T, std::vector<F64>>)
        return ValueType::FloatList;
    else if constexpr (std::is_same_v<T, std::vector<U32>>)
        return ValueType::ObjectList;
    else if constexpr (std::is_same_v<T, ScriptCode>)
        return ValueType::Code;
    else
        static_assert(Unsupported<T>, "no packet reader for this parameter type");
}

using TypeList = EngineFunctionRowList<U08, 8>;

template <class R>
constexpr TypeList ResultTypesOf()
{
    TypeList types;
    if constexpr (std::is_void_v<R>)
        return types;
    else if constexpr (IsStdArray<R>) {
        using E = typename R::value_type;
        static_assert(std::is_same_v<E, S64> || std::is_same_v<E, F64>, "several results are integers or doubles");
        for (std::size_t i = 0; i < std::tuple_size_v<R>; ++i)
            types.items[types.count++] = std::is_same_v<E, S64> ? ValueType::Integer : ValueType::Float;
        return types;
    } else if constexpr (std::is_same_v<R, std::vector<U32>>) {
        types.items[types.count++] = ValueType::ObjectList;
        return types;
    } else {
        static_assert(!std::is_same_v<R, ScriptCode>, "a code block is no result");
        types.items[types.count++] = ArgumentTypeOf<R>();
        return types;
    }
}

template <class T>
T ReadArgument(const CValuePacket& packet, U32 position)
{
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(packet.GetInt(position));
    else if constexpr (std::is_same_v<T, F64>)
        return packet.GetFlo(position);
    else if constexpr (std::is_same_v<T, std::string>)
        return std::string(packet.GetText(position));
    else if constexpr (std::is_same_v<T, std::string_view>)
        return packet.GetTextView(position);
    else if constexpr (std::is_same_v<T, LUCID>)
        return packet.GetLucid(position);
    else if constexpr (std::is_same_v<T, std::vector<S64>> || std::is_same_v<T, std::vector<F64>>) {
        T values;
        const U32 count = packet.GetCount();
        if (count > CValuePacket::MaxValues || position >= count)
            return values;
        values.reserve(count - position);
        for (U32 i = position; i < count; ++i) {
            if constexpr (std::is_same_v<T, std::vector<S64>>)
                values.push_back(packet.GetInt(i));
            else
                values.push_back(packet.GetFlo(i));
        }
        return values;
    } else if constexpr (std::is_same_v<T, std::vector<U32>>)
        return packet.GetObjectIdArray();
    else if constexpr (std::is_same_v<T, ScriptCode>)
        return ScriptCode{packet.GetU32Array()};
    else
        static_assert(Unsupported<T>, "no packet reader for this parameter type");
}

// The result packet of the call under way whose caller reads only its values (count, offsets and
// value bytes), as the script runner does; null for a caller that may read any byte.
inline thread_local const CValuePacket* ValuesOnlyResult = nullptr;

template <class R>
void WriteResult(CValuePacket& result, const R& value)
{
    // The bytes a fresh packet holds, then the result's head, offsets and values. A caller that
    // reads only the values is spared the clear of 4 KB: the setters write all it reads.
    if (&result != ValuesOnlyResult)
        std::memset(result.GetBytes(), 0, CValuePacket::PacketSize);
    if constexpr (std::is_integral_v<R>)
        result.SetResultInt(static_cast<S64>(value));
    else if constexpr (std::is_same_v<R, F64>)
        result.SetResultFlo(value);
    else if constexpr (std::is_same_v<R, std::string>)
        result.SetResultText(value);
    else if constexpr (std::is_same_v<R, LUCID>)
        result.SetResultLucid(value);
    else if constexpr (IsStdArray<R>) {
        result.SetResultIntArray({});
        for (const auto& element : value) {
            if constexpr (std::is_same_v<typename R::value_type, S64>)
                result.AppendInt64(element);
            else
                result.AppendFlo(element);
        }
    } else if constexpr (std::is_same_v<R, std::vector<S64>>)
        result.SetResultIntArray(value);
    else if constexpr (std::is_same_v<R, std::vector<F64>>)
        result.SetResultFloArray(value);
    else if constexpr (std::is_same_v<R, std::vector<U32>>)
        result.SetResultIdArray(value);
    else
        static_assert(Unsupported<R>, "no packet writer for this return type");
}

template <class F>
struct Signature;
template <class R, class... A>
struct Signature<R (*)(A...)>
{
    using Result = std::remove_cvref_t<R>;
    using Arguments = std::tuple<std::remove_cvref_t<A>...>;
    static constexpr std::size_t Count = sizeof...(A);
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)>
{
};

// The row's lists as registered: a lone None is no entry, and a code result is the script
// runner's own and is never written by an entry.
constexpr TypeList RegisteredResultTypes(const EngineFunctionRow& row)
{
    TypeList types;
    const BIT alone = row.resultTypes.size() == 1;
    if (alone && (row.resultTypes[0] == ValueType::None || row.resultTypes[0] == ValueType::Code))
        return types;
    for (U08 type : row.resultTypes)
        types.items[types.count++] = type;
    return types;
}

constexpr TypeList RegisteredArgumentTypes(const EngineFunctionRow& row)
{
    TypeList types;
    if (row.arguments.size() == 1 && row.arguments[0].type == ValueType::None)
        return types;
    for (const EngineFunctionRowArgument& argument : row.arguments)
        types.items[types.count++] = argument.type;
    return types;
}

constexpr BIT SameTypes(const TypeList& a, const TypeList& b)
{
    if (a.count != b.count)
        return false;
    for (std::size_t i = 0; i < a.count; ++i)
        if (a.items[i] != b.items[i])
            return false;
    return true;
}

template <auto Impl>
constexpr TypeList DeducedArgumentTypes()
{
    using S = Signature<decltype(Impl)>;
    TypeList types;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((types.items[types.count++] = ArgumentTypeOf<std::tuple_element_t<I, typename S::Arguments>>()), ...);
    }(std::make_index_sequence<S::Count>{});
    return types;
}

} // namespace EngineFunctionWrapping

// The entry point of the typed implementation Impl.
template <auto Impl>
void EngineFunctionWrapper(const CValuePacket& arguments, CValuePacket& result)
{
    using namespace EngineFunctionWrapping;
    using S = Signature<decltype(Impl)>;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        // Braced: the reads happen in order, all before the call.
        typename S::Arguments values{ReadArgument<std::tuple_element_t<I, typename S::Arguments>>(arguments, U32(I))...};
        if constexpr (std::is_void_v<typename S::Result>)
            std::apply(Impl, std::move(values));
        else {
            const typename S::Result value = std::apply(Impl, std::move(values));
            WriteResult(result, value);
        }
    }(std::make_index_sequence<S::Count>{});
}

// The binding of id to Impl, checked against the function's descriptor row.
template <U16 Id, auto Impl>
consteval EngineFunctionBinding BindEngineFunction()
{
    using namespace EngineFunctionWrapping;
    constexpr std::size_t at = EngineFunctionRowIndex(Id);
    static_assert(at < EngineFunctionCount, "the id has no descriptor row");
    static_assert(SameTypes(DeducedArgumentTypes<Impl>(), RegisteredArgumentTypes(EngineFunctionRows[at])),
                  "the parameter types do not read the row's argument types");
    static_assert(SameTypes(ResultTypesOf<typename Signature<decltype(Impl)>::Result>(),
                            RegisteredResultTypes(EngineFunctionRows[at])),
                  "the return type does not write the row's result types");
    return {Id, &EngineFunctionWrapper<Impl>};
}

