#pragma once
// The value types of the markup's typed variables (CQtmlVar) and their fixed ids 1 to 32; 0 means
// empty. The list is closed: an id is a position in QtmlValueTypes, so every type a variable can
// hold has one, and a type outside the list does not compile.

#include "Main/Types/DirtPile.h"
#include "Main/Types/QTypes.h"
#include "RGUI/QtmlExprNode.h"
#include "RGUI/QtmlText.h"
#include "RGUI/QtmlThemeRef.h"

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

struct BITMAP;

// A 32-bit value of an id that nothing in the system creates; each id is a type of its own.
template <U32 Id>
struct QtmlWord
{
    S32 value = Id == 15 ? -1 : 0;
    BIT operator==(const QtmlWord&) const = default;
};

// The bitmaps of different sizes of one image; the code that hands them over owns them.
using QtmlBitmapList = std::vector<BITMAP*>;

template <class... T>
struct QtmlTypeList
{
    static constexpr std::size_t size = sizeof...(T);
};

// Position k holds the type of id k + 1.
using QtmlValueTypes = QtmlTypeList<
    QtmlWord<1>, S32, QtmlWord<3>, U32, QtmlWord<5>, BIT, QtmlWord<7>, F64, QtmlWord<9>, std::string,
    QtmlWord<11>, BITMAP*, QtmlWord<13>, QtmlWord<14>, QtmlWord<15>, DirtPile, std::vector<S32>,
    std::vector<U32>, std::vector<BIT>, std::vector<F64>, std::vector<std::string>,
    std::vector<QtmlWord<22>>, std::vector<QtmlWord<23>>, std::vector<QtmlWord<24>>, U64, S64,
    std::vector<U64>, std::vector<S64>, QtmlExprNode, QtmlText, QtmlThemeRef, const QtmlBitmapList*>;

constexpr U32 QtmlTypeIdEmpty = 0;
constexpr U32 QtmlTypeIdNone = 255; // of a type outside the list

namespace QtmlTypeIds_
{
template <class T, class List>
struct IdOf;
template <class T>
struct IdOf<T, QtmlTypeList<>>
{
    static constexpr U32 value = QtmlTypeIdNone;
};
template <class T, class Head, class... Tail>
struct IdOf<T, QtmlTypeList<Head, Tail...>>
{
    static constexpr U32 next = IdOf<T, QtmlTypeList<Tail...>>::value;
    static constexpr U32 value = std::is_same_v<T, Head> ? 1 : next == QtmlTypeIdNone ? next : next + 1;
};

template <std::size_t K, class List>
struct At;
template <class Head, class... Tail>
struct At<0, QtmlTypeList<Head, Tail...>>
{
    using type = Head;
};
template <std::size_t K, class Head, class... Tail>
struct At<K, QtmlTypeList<Head, Tail...>>
{
    using type = typename At<K - 1, QtmlTypeList<Tail...>>::type;
};

template <class List>
struct Distinct;
template <>
struct Distinct<QtmlTypeList<>>
{
    static constexpr BIT value = true;
};
template <class Head, class... Tail>
struct Distinct<QtmlTypeList<Head, Tail...>>
{
    static constexpr BIT value = (!std::is_same_v<Head, Tail> && ...) && Distinct<QtmlTypeList<Tail...>>::value;
};
} // namespace QtmlTypeIds_

static_assert(QtmlValueTypes::size == 32);
static_assert(QtmlTypeIds_::Distinct<QtmlValueTypes>::value, "every id needs a type of its own");

// The id of a value type; QtmlTypeIdNone for a type outside the list.
template <class T>
constexpr U32 QtmlTypeId()
{
    return QtmlTypeIds_::IdOf<T, QtmlValueTypes>::value;
}

// The value type of an id from 1 to 32.
template <U32 Id>
using QtmlValueType = typename QtmlTypeIds_::At<Id - 1, QtmlValueTypes>::type;

// The constant id of each type.
constexpr U32 QtmlTypeIdWord1() { return 1; }
constexpr U32 QtmlTypeIdInt() { return 2; }
constexpr U32 QtmlTypeIdWord3() { return 3; }
constexpr U32 QtmlTypeIdUInt() { return 4; }
constexpr U32 QtmlTypeIdWord5() { return 5; }
constexpr U32 QtmlTypeIdBool() { return 6; }
constexpr U32 QtmlTypeIdWord7() { return 7; }
constexpr U32 QtmlTypeIdDouble() { return 8; }
constexpr U32 QtmlTypeIdWord9() { return 9; }
constexpr U32 QtmlTypeIdString() { return 10; }
constexpr U32 QtmlTypeIdWord11() { return 11; }
constexpr U32 QtmlTypeIdBmp() { return 12; }
constexpr U32 QtmlTypeIdWord13() { return 13; }
constexpr U32 QtmlTypeIdWord14() { return 14; }
constexpr U32 QtmlTypeIdWord15() { return 15; }
constexpr U32 QtmlTypeIdDirtPile() { return 16; }
constexpr U32 QtmlTypeIdIntList() { return 17; }
constexpr U32 QtmlTypeIdUIntList() { return 18; }
constexpr U32 QtmlTypeIdBitList() { return 19; }
constexpr U32 QtmlTypeIdDoubleList() { return 20; }
constexpr U32 QtmlTypeIdStringList() { return 21; }
constexpr U32 QtmlTypeIdWordList22() { return 22; }
constexpr U32 QtmlTypeIdWordList23() { return 23; }
constexpr U32 QtmlTypeIdWordList24() { return 24; }
constexpr U32 QtmlTypeIdU64() { return 25; }
constexpr U32 QtmlTypeIdS64() { return 26; }
constexpr U32 QtmlTypeIdU64List() { return 27; }
constexpr U32 QtmlTypeIdS64List() { return 28; }
constexpr U32 QtmlTypeIdExpr() { return 29; }
constexpr U32 QtmlTypeIdText() { return 30; }
constexpr U32 QtmlTypeIdThemeRef() { return 31; }
constexpr U32 QtmlTypeIdVec() { return 32; }

static_assert(QtmlTypeId<S32>() == QtmlTypeIdInt() && QtmlTypeId<U32>() == QtmlTypeIdUInt() &&
              QtmlTypeId<BIT>() == QtmlTypeIdBool() && QtmlTypeId<F64>() == QtmlTypeIdDouble() &&
              QtmlTypeId<std::string>() == QtmlTypeIdString() && QtmlTypeId<BITMAP*>() == QtmlTypeIdBmp() &&
              QtmlTypeId<QtmlWord<15>>() == QtmlTypeIdWord15() && QtmlTypeId<DirtPile>() == QtmlTypeIdDirtPile() &&
              QtmlTypeId<std::vector<S32>>() == QtmlTypeIdIntList() &&
              QtmlTypeId<std::vector<BIT>>() == QtmlTypeIdBitList() &&
              QtmlTypeId<std::vector<std::string>>() == QtmlTypeIdStringList() &&
              QtmlTypeId<std::vector<QtmlWord<24>>>() == QtmlTypeIdWordList24() &&
              QtmlTypeId<S64>() == QtmlTypeIdS64() && QtmlTypeId<std::vector<S64>>() == QtmlTypeIdS64List() &&
              QtmlTypeId<QtmlExprNode>() == QtmlTypeIdExpr() && QtmlTypeId<QtmlText>() == QtmlTypeIdText() &&
              QtmlTypeId<QtmlThemeRef>() == QtmlTypeIdThemeRef() &&
              QtmlTypeId<const QtmlBitmapList*>() == QtmlTypeIdVec());
static_assert(QtmlTypeId<float>() == QtmlTypeIdNone);
static_assert(sizeof(QtmlWord<1>) == 4 && sizeof(QtmlValueType<22>::value_type) == 4,
              "ids nothing creates keep their 32-bit width");
