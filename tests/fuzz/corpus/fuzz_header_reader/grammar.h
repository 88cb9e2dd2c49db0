// Every form the enumeration reader accepts.
#pragma once
#include <stdint.h>
/* a block comment
   over two lines */
enum eForward;
enum eImplicit { IMPLICIT_A, IMPLICIT_B = 5, IMPLICIT_C, };
enum eTyped : unsigned int { TYPED_HEX = 0x1F, TYPED_OCTAL = 017, TYPED_REF = IMPLICIT_B, TYPED_NEXT, };
enum eEmpty {};
enum eTopBit : uint32_t { TOP_BIT = 0x80000000, ALL_BITS = 0xFFFFFFFF, };
enum eChar : signed char {
    CHAR_A = 'A', // a comment after a member
#define NOT_A_MEMBER 1
    CHAR_B,
};
enum eLastWithoutComma : Sint16 { LAST_A, LAST_B };
enum eLastValueWithoutComma { LAST_VALUE = 7 };
