// The code page 932 characters a title most often holds, decoded from a table of the kit's own,
// so that such a title needs no iconv converter (cp932_common.cpp).
#pragma once

// Lead bytes 0x81 to 0x84, whose every character the table holds.
bool Cp932IsCommonLead(unsigned char lead);
// The character of a pair with a common lead byte; 0 where the pair is no character.
char32_t Cp932CommonPair(unsigned char lead, unsigned char trail);
// ASCII and half-width katakana, the bytes that are characters on their own in the table.
bool Cp932IsCommonByte(unsigned char byte);
char32_t Cp932CommonByte(unsigned char byte);
