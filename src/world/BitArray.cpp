/*
 * Keeps a set of bit numbers in a heap array of 32-bit words, with a running count, a cursor over
 * the set bits and a list of words that single-bit sets made non-zero. ClearAll zeroes just the
 * listed words while the list is complete; bulk writes drop it and force a full wipe. Saving packs
 * the words with a Huffman code between two magic numbers, and loading checks the sizes, resizes,
 * decodes and recounts. An array without words has a null pointer and a word count of 0, which the
 * methods test before touching storage.
 */
#include "world/BitArray.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/LittleEndian.h"
#include "sr/srAssert.h"
#include "sr/srHuffman.h"
#include "sr/srStream.h"

namespace
{
// TestAndSetGrowing grows past the bit by this much, so that a run of
// growing calls does not reallocate on every one.
constexpr UINT32 GROWTH_MARGIN = 100;
constexpr INT32 HEADER_VALUE_6_BITS = 6;
constexpr INT32 WORD_COUNT_BITS = 32;
// Beyond one recorded word in this many, a full clear is as cheap.
constexpr UINT32 SPARSE_CLEAR_FRACTION = 8;

// The extra word makes bit uiNumBits itself addressable: 40 bits take 2 words, 64 bits take 3.
// This is why the single-bit methods may test with > rather than >=.
UINT32 WordsFor(UINT32 uiNumBits)
{
    return uiNumBits / BIT_ARRAY_WORD_BITS + 1;
}

// Covers the counted bits of the last word: 40 bits give 0xFF. For a multiple of 32 the last word
// is wholly spare, so the mask is 0.
UINT32 LastWordMaskFor(UINT32 uiNumBits)
{
    const UINT32 uiRest = uiNumBits % BIT_ARRAY_WORD_BITS;
    return uiRest == 0 ? 0 : (1u << uiRest) - 1;
}

// Leaves uiValue untouched when the read fails.
bool ReadU32(FileHandle hFile, UINT32& uiValue)
{
    UINT8 bytes[4];
    if (!FileRead(hFile, bytes, sizeof(bytes), nullptr))
        return false;
    uiValue = GetLE32(bytes);
    return true;
}

// Bytes between the file position and its end.
UINT32 BytesLeft(FileHandle hFile)
{
    const INT32 iPosition = FileGetPos(hFile);
    const UINT32 uiSize = FileGetSize(hFile);
    if (iPosition < 0 || static_cast<UINT32>(iPosition) > uiSize)
        return 0;
    return uiSize - static_cast<UINT32>(iPosition);
}
} // namespace

BitArray::BitArray(UINT32 uiNumBits)
{
    // On failure the size stays 0 and the pointer null. Bit 0 would still pass the range test
    // then, hence the separate null tests in the single-bit methods.
    if (AllocateWords(uiNumBits, "puiIndex", "BitArray: Couldn't allocate bit index."))
        ulNumBits = uiNumBits;
}

BitArray::~BitArray()
{
    std::free(pulWords);
}

// Replaces the storage with zeroed words, but leaves ulNumBits to the caller. The old block is
// freed only once the new one exists, so a failure leaves the array as it was.
bool BitArray::AllocateWords(UINT32 uiNumBits, const char* zExpression, const char* zMessage)
{
    UINT32* pulNew = static_cast<UINT32*>(std::calloc(WordsFor(uiNumBits), sizeof(UINT32)));
    if (pulNew == nullptr)
    {
        srAssertFail(zExpression, __FILE__, __LINE__, zMessage);
        return false;
    }
    std::free(pulWords);
    pulWords = pulNew;
    ulNumWords = WordsFor(uiNumBits);
    ulLastWordMask = LastWordMaskFor(uiNumBits);
    m_setWords.clear();
    m_fSetWordsKnown = true;
    return true;
}

void BitArray::NoteWordSet(UINT32 uiWord)
{
    if (!m_fSetWordsKnown)
        return;
    // At 1000 bits there are 32 words, so four can be recorded and the fifth drops the list. With
    // fewer than 8 words the limit is 0 and the first set already drops it.
    if (m_setWords.size() >= ulNumWords / SPARSE_CLEAR_FRACTION)
    {
        ForgetSetWords();
        return;
    }
    m_setWords.push_back(uiWord);
}

void BitArray::ForgetSetWords()
{
    m_fSetWordsKnown = false;
    m_setWords.clear();
}

void BitArray::ResetIteration()
{
    ulIterWord = 0;
    ulIterBit = 0;
    ulIterBase = 0;
}

void BitArray::Resize(UINT32 uiNumBits)
{
    ResetIteration();
    if (uiNumBits != ulNumBits)
    {
        if (uiNumBits == 0)
        {
            std::free(pulWords);
            pulWords = nullptr;
            ulNumWords = 0;
            ulLastWordMask = 0;
        }
        else if (!AllocateWords(uiNumBits, "puiIndex", "BitArray: Couldn't allocate bit index."))
        {
            return;
        }
        ulNumBits = uiNumBits;
    }
    // Needed when the size is unchanged, since the old words are then still in place.
    if (pulWords != nullptr)
        std::memset(pulWords, 0, ulNumWords * sizeof(UINT32));
    m_setWords.clear();
    m_fSetWordsKnown = true;
}

void BitArray::CopyFrom(const BitArray& other)
{
    Resize(other.ulNumBits);
    if (pulWords != nullptr && other.pulWords != nullptr)
    {
        const UINT32 uiWords = ulNumWords < other.ulNumWords ? ulNumWords : other.ulNumWords;
        std::memcpy(pulWords, other.pulWords, uiWords * sizeof(UINT32));
        // The copied words bypassed NoteWordSet, so an empty list would make ClearAll skip them.
        ForgetSetWords();
    }
    ulNumSet = other.ulNumSet;
}

bool BitArray::TestAndSet(UINT32 uiBit)
{
    if (uiBit > ulNumBits || pulWords == nullptr)
        return false;
    UINT32& word = pulWords[uiBit / BIT_ARRAY_WORD_BITS];
    const UINT32 uiMask = 1u << (uiBit % BIT_ARRAY_WORD_BITS);
    if (word & uiMask)
        return true;
    // Recorded only on the change from zero, before the bit goes in. A word that Clear emptied may
    // be recorded a second time, which merely zeroes it twice.
    if (word == 0)
        NoteWordSet(uiBit / BIT_ARRAY_WORD_BITS);
    word |= uiMask;
    ++ulNumSet;
    return false;
}

bool BitArray::TestAndSetGrowing(UINT32 uiBit)
{
    // For an array of 64 bits, bit 70 expands it to 170 bits in 6 words. If the allocation fails,
    // the size is unchanged and TestAndSet answers false.
    if (uiBit > ulNumBits)
        Expand(uiBit + GROWTH_MARGIN);
    return TestAndSet(uiBit);
}

void BitArray::SetAll()
{
    if (pulWords != nullptr)
        std::memset(pulWords, 0xFF, ulNumWords * sizeof(UINT32));
    ForgetSetWords();
    // The fill also sets the spare bits, but the count takes in just the ulNumBits numbered from
    // 0.
    ulNumSet = ulNumBits;
}

bool BitArray::Clear(UINT32 uiBit)
{
    if (uiBit > ulNumBits || pulWords == nullptr)
        return false;
    UINT32& word = pulWords[uiBit / BIT_ARRAY_WORD_BITS];
    const UINT32 uiMask = 1u << (uiBit % BIT_ARRAY_WORD_BITS);
    if (!(word & uiMask))
        return false;
    word &= ~uiMask;
    --ulNumSet;
    return true;
}

void BitArray::ClearAll()
{
    if (pulWords != nullptr)
    {
        // While the list is known, a word missing from it is already zero, so zeroing the listed
        // ones empties the array.
        if (m_fSetWordsKnown)
            for (UINT32 uiWord : m_setWords)
                pulWords[uiWord] = 0;
        else
            std::memset(pulWords, 0, ulNumWords * sizeof(UINT32));
    }
    m_setWords.clear();
    m_fSetWordsKnown = true;
    ulNumSet = 0;
    ResetIteration();
}

// Words beyond the smaller array keep their value. The list of set words stays valid, because an
// AND cannot turn a zero word non-zero.
bool BitArray::And(const BitArray& other)
{
    const UINT32 uiWords = ulNumWords < other.ulNumWords ? ulNumWords : other.ulNumWords;
    for (UINT32 i = 0; i < uiWords; ++i)
        pulWords[i] &= other.pulWords[i];
    return true;
}

bool BitArray::Or(const BitArray& other)
{
    const UINT32 uiWords = ulNumWords < other.ulNumWords ? ulNumWords : other.ulNumWords;
    for (UINT32 i = 0; i < uiWords; ++i)
        pulWords[i] |= other.pulWords[i];
    // A word that was zero may now hold bits without being listed.
    ForgetSetWords();
    return true;
}

void BitArray::SetNot(const BitArray& other)
{
    // Words beyond the other array's end are not written below, so they stay zero from this clear.
    ClearAll();
    const UINT32 uiWords = ulNumWords < other.ulNumWords ? ulNumWords : other.ulNumWords;
    ForgetSetWords();
    for (UINT32 i = 0; i < uiWords; ++i)
        pulWords[i] = ~other.pulWords[i];
    if (uiWords > 0)
    {
        // Inverting turns spare zero bits into ones; the mask of the shorter array removes them
        // from the last word written. With 40 bits, 0xFF keeps bits 32 to 39.
        const UINT32 uiMask = other.ulNumBits < ulNumBits ? other.ulLastWordMask : ulLastWordMask;
        pulWords[uiWords - 1] &= uiMask;
    }
    if (ulNumBits == other.ulNumBits)
        ulNumSet = ulNumBits - other.ulNumSet;
}

// Counts by walking the set bits with the shared cursor, so an iteration in progress is lost. Both
// end values of NextSetBit, 0 and all ones, stop the loop.
UINT32 BitArray::Recount()
{
    UINT32 uiCount = 0;
    for (UINT32 uiNext = NextSetBit(true); uiNext != 0 && uiNext != ~0u; uiNext = NextSetBit(false))
        ++uiCount;
    ulNumSet = uiCount;
    return uiCount;
}

bool BitArray::Test(UINT32 uiBit) const
{
    if (uiBit > ulNumBits || pulWords == nullptr)
        return false;
    return (pulWords[uiBit / BIT_ARRAY_WORD_BITS] >> (uiBit % BIT_ARRAY_WORD_BITS)) & 1u;
}

// Resumes at the saved word and bit. With bits 3 and 35 set in an array of 40, successive calls
// return 4, 36 and 0; the end also rewinds the cursor.
UINT32 BitArray::NextSetBit(bool fRestart)
{
    if (fRestart)
    {
        if (pulWords == nullptr)
            return ~0u;
        ResetIteration();
    }
    while (ulIterBase < ulNumBits && ulIterWord < ulNumWords)
    {
        // The spare bits above the bit count (SetAll sets them) are never
        // reported, so that no caller sees a number beyond its array.
        UINT32 uiWord = pulWords[ulIterWord];
        if (ulIterWord == ulNumBits / BIT_ARRAY_WORD_BITS)
            uiWord &= LastWordMaskFor(ulNumBits) | (1u << (ulNumBits % BIT_ARRAY_WORD_BITS));
        // After bit 31 was reported ulIterBit is 32, and shifting a 32-bit word by 32 is
        // undefined, so that case moves on to the next word.
        if (uiWord != 0 && ulIterBit < BIT_ARRAY_WORD_BITS)
        {
            const UINT32 uiRest = uiWord >> ulIterBit;
            if (uiRest != 0)
            {
                const UINT32 uiBit = ulIterBit + static_cast<UINT32>(std::countr_zero(uiRest));
                ulIterBit = uiBit + 1;
                return ulIterBase + uiBit + 1;
            }
        }
        ulIterBase += BIT_ARRAY_WORD_BITS;
        ++ulIterWord;
        ulIterBit = 0;
    }
    ResetIteration();
    return 0;
}

// Word indices do not change, so the cursor, the count and the list of set words remain valid. The
// added words are zero from calloc.
void BitArray::Expand(UINT32 uiNumBits)
{
    if (uiNumBits <= ulNumBits)
        return;
    UINT32* pulNew = static_cast<UINT32*>(std::calloc(WordsFor(uiNumBits), sizeof(UINT32)));
    if (pulNew == nullptr)
    {
        srAssertFail("pulNewArray", __FILE__, __LINE__,
                     "BitArray Expansion: Couldn't allocate bit index.");
        return;
    }
    if (pulWords != nullptr)
        std::memcpy(pulNew, pulWords, ulNumWords * sizeof(UINT32));
    std::free(pulWords);
    pulWords = pulNew;
    ulNumWords = WordsFor(uiNumBits);
    ulLastWordMask = LastWordMaskFor(uiNumBits);
    ulNumBits = uiNumBits;
}

bool BitArray::SaveToBytes(std::vector<UINT8>& out) const
{
    out.clear();
    if (pulWords == nullptr)
        return false;
    srHuffman::Sampler sampler;
    // The code is built from how often each word value occurs, so all words are sampled before the
    // first one is written.
    for (UINT32 i = 0; i < ulNumWords; ++i)
        sampler.sample(pulWords[i]);
    const srHuffman::Compressor compressor(sampler);
    srBinOMStream memory;
    {
        srHuffman::BitOStream bits(memory);
        bits.putBits(compressor.getHeaderValue32(), 32);
        bits.putBits(compressor.getHeaderValue6(), HEADER_VALUE_6_BITS);
        bits.putBits(ulNumWords, WORD_COUNT_BITS);
        compressor.storeSymbolTable(bits);
        for (UINT32 i = 0; i < ulNumWords; ++i)
        {
            UINT32 uiCode = 0;
            INT32 iLength = 0;
            compressor.getCode(pulWords[i], uiCode, iLength);
            bits.putBits(uiCode, iLength);
        }
        // Flushed before the payload is taken, since its length goes into the header.
        if (!bits.flush())
            return false;
    }
    const std::vector<UINT8>& payload = memory.getData();
    AppendLE32(out, BIT_ARRAY_MAGIC);
    AppendLE32(out, ulNumBits);
    AppendLE32(out, static_cast<UINT32>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    AppendLE32(out, BIT_ARRAY_MAGIC);
    return true;
}

bool BitArray::Save(FileHandle hFile) const
{
    std::vector<UINT8> bytes;
    if (!SaveToBytes(bytes))
        return false;
    return FileWrite(hFile, bytes.data(), static_cast<UINT32>(bytes.size()), nullptr);
}

// Needs storage already sized and zeroed by Resize: if the payload holds fewer words, the rest
// stay zero, and surplus ones are ignored. The count of set bits is left to the caller.
bool BitArray::DecodePayload(const UINT8* pPayload, UINT32 uiLength)
{
    srBinIMStream memory(pPayload, uiLength);
    srHuffman::BitIStream bits(memory);
    srHuffman::Decompressor decompressor(bits);
    if (!decompressor.isValid())
        return false;
    const UINT32 uiCount = decompressor.getDataCount();
    ForgetSetWords();
    for (UINT32 i = 0; i < uiCount && i < ulNumWords; ++i)
    {
        UINT32 uiWord = 0;
        if (!decompressor.decompressSymbol(uiWord))
            return false;
        pulWords[i] = uiWord;
    }
    return true;
}

// A bad header returns before Resize and leaves the contents alone; a later failure has already
// cleared or overwritten them.
bool BitArray::Load(FileHandle hFile)
{
    UINT32 uiMagic = 0;
    UINT32 uiNumBits = 0;
    UINT32 uiLength = 0;
    if (!ReadU32(hFile, uiMagic) || uiMagic != BIT_ARRAY_MAGIC || !ReadU32(hFile, uiNumBits) ||
        uiNumBits == 0 || !ReadU32(hFile, uiLength))
        return false;
    // A payload longer than the file, or too short to code every word
    // (each word takes one bit at least), cannot be a stored array; refusing
    // it here keeps a damaged size field from allocating.
    if (uiLength > BytesLeft(hFile) || WordsFor(uiNumBits) / 8 > uiLength)
        return false;
    Resize(uiNumBits);
    if (pulWords == nullptr)
        return false;
    // malloc(0) may return null, so at least one byte is asked for.
    UINT8* pPayload = static_cast<UINT8*>(std::malloc(uiLength == 0 ? 1 : uiLength));
    if (pPayload != nullptr)
    {
        if (!FileRead(hFile, pPayload, uiLength, nullptr))
        {
            std::free(pPayload);
            return false;
        }
        const bool fDecoded = DecodePayload(pPayload, uiLength);
        std::free(pPayload);
        if (!fDecoded)
            return false;
        if (!ReadU32(hFile, uiMagic) || uiMagic != BIT_ARRAY_MAGIC)
            return false;
    }
    // Resize and DecodePayload leave ulNumSet alone, so it must be derived from the loaded words.
    Recount();
    return true;
}
