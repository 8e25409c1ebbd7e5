#pragma once
// A set of small integers 0 .. n with a count of set bits and one iteration
// cursor over the set bits in ascending order. Bit n itself is accepted by
// every single-bit operation: the word storage always has a spare part.
//
// Stored form (little-endian):
//   u32 0xDEADD00D, u32 bit count (never 0), u32 payload length L,
//   L bytes: the words Huffman-packed (header values, word count, symbol
//   table, one code per word), u32 0xDEADD00D.

#include "platform/FileManager.h"
#include "platform/Types.h"

#include <vector>

inline constexpr UINT32 BIT_ARRAY_MAGIC = 0xDEADD00D;
inline constexpr UINT32 BIT_ARRAY_WORD_BITS = 32;

class BitArray
{
  public:
    explicit BitArray(UINT32 uiNumBits);
    ~BitArray();
    BitArray(const BitArray&) = delete;
    BitArray& operator=(const BitArray&) = delete;

    // Resets the iteration and, for a new size, the storage; clears every
    // word. The count of set bits is left as it was.
    void Resize(UINT32 uiNumBits);
    void CopyFrom(const BitArray& other);

    // True when the bit was already set; sets it otherwise. A bit above the
    // bit count answers false and changes nothing.
    bool TestAndSet(UINT32 uiBit);
    // Grows the array (to the bit + 100) for a bit above the bit count.
    bool TestAndSetGrowing(UINT32 uiBit);
    void SetAll();
    // True when the bit was set and is now clear.
    bool Clear(UINT32 uiBit);
    void ClearAll();
    // Word by word over the smaller array; the count of set bits is kept.
    bool And(const BitArray& other);
    bool Or(const BitArray& other);
    void SetNot(const BitArray& other);
    UINT32 Recount();
    bool Test(UINT32 uiBit) const;
    // The next set bit's number plus 1, 0 at the end; with restart on an
    // array without words, all ones.
    UINT32 NextSetBit(bool fRestart);
    // Grows to the bit count (never shrinks), keeping the words.
    void Expand(UINT32 uiNumBits);

    bool Save(FileHandle hFile) const;
    bool Load(FileHandle hFile);
    // The stored form into and out of memory (Save and Load write and read
    // exactly these bytes).
    bool SaveToBytes(std::vector<UINT8>& out) const;

    UINT32 NumBits() const { return ulNumBits; }
    UINT32 NumSet() const { return ulNumSet; }
    UINT32 NumWords() const { return ulNumWords; }
    UINT32 LastWordMask() const { return ulLastWordMask; }
    const UINT32* Words() const { return pulWords; }

  private:
    void ResetIteration();
    bool AllocateWords(UINT32 uiNumBits, const char* zExpression, const char* zMessage);
    bool DecodePayload(const UINT8* pPayload, UINT32 uiLength);
    // Single-bit sets record the words they make non-zero, so that clearing
    // a large, sparsely used array (a query's seen set) costs the bits set
    // rather than the array's size. Any bulk write forgets the record and
    // the next clear is a full one.
    void NoteWordSet(UINT32 uiWord);
    void ForgetSetWords();

    std::vector<UINT32> m_setWords;
    bool m_fSetWordsKnown = true;

    UINT32 ulNumSet = 0;
    UINT32 ulNumWords = 0;
    UINT32 ulIterWord = 0;
    UINT32 ulIterBit = 0;
    UINT32 ulIterBase = 0;
    UINT32 ulLastWordMask = 0;
    UINT32* pulWords = nullptr;
    UINT32 ulNumBits = 0;
};
