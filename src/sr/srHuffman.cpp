/*
 * Turns symbol counts into canonical Huffman codes, and coded bits back into symbols. A Sampler
 * gathers counts, and a Compressor built from it derives code lengths, numbers the codes and
 * writes table and symbols through a BitOStream. The Decompressor rebuilds the codes from the
 * lengths alone, so both sides must number them in the same order. Sampling has to be finished
 * before the Compressor is constructed, because the counts are read only there.
 */
#include "sr/srHuffman.h"

#include "sr/srStream.h"

#include <algorithm>
#include <queue>

namespace
{
constexpr UINT32 MAX_CODE_LENGTH = 32;
constexpr INT32 TABLE_ENTRY_BITS = 38;
constexpr INT32 LENGTH_BITS = 6;

// Code lengths for symbol counts; a longest code above the limit makes the
// counts flatter (halved, at least 1) and the tree is built again.
std::vector<UINT32> CodeLengths(std::vector<UINT64> counts)
{
    size_t n = counts.size();
    std::vector<UINT32> lengths(n, 0);
    if (n == 1)
    {
        // A lone leaf is also the root, so its depth would come out as 0 and its code would take
        // no bits.
        lengths[0] = 1;
        return lengths;
    }
    for (;;)
    {
        // Nodes 0..n-1 are leaves; parents follow.
        std::vector<INT64> parent(2 * n, -1);
        using Item = std::pair<UINT64, size_t>;
        // Smallest weight comes out first, and equal weights go by node number, which makes the
        // result repeatable. Counts 1, 1, 2 join leaves 0 and 1 into node 3, then leaf 2 with node
        // 3, giving lengths 2, 2, 1.
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
        for (size_t i = 0; i < n; ++i)
            queue.push({counts[i], i});
        size_t next = n;
        while (queue.size() > 1)
        {
            Item a = queue.top();
            queue.pop();
            Item b = queue.top();
            queue.pop();
            parent[a.second] = static_cast<INT64>(next);
            parent[b.second] = static_cast<INT64>(next);
            queue.push({a.first + b.first, next++});
        }
        UINT32 longest = 0;
        for (size_t i = 0; i < n; ++i)
        {
            UINT32 depth = 0;
            // The root keeps parent -1, so the number of steps up to it is the leaf's code length.
            for (INT64 p = parent[i]; p >= 0; p = parent[static_cast<size_t>(p)])
                ++depth;
            lengths[i] = depth;
            longest = std::max(longest, depth);
        }
        if (longest <= MAX_CODE_LENGTH)
            return lengths;
        // Rounding up keeps a count from reaching 0: 5 becomes 3, then 2, then 1. As the counts
        // approach each other the tree grows balanced, which ends the loop.
        for (UINT64& c : counts)
            c = (c + 1) / 2;
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Bit streams

srHuffman::BitOStream::BitOStream(srBinOStream& stream) : m_stream(stream) {}

srHuffman::BitOStream::~BitOStream()
{
    // The result is lost here, so a caller that must know whether the last byte was written calls
    // flush itself first.
    flush();
}

void srHuffman::BitOStream::putBits(UINT32 value, INT32 count)
{
    for (INT32 i = count - 1; i >= 0; --i)
    {
        m_uiByte = (m_uiByte << 1) | ((value >> i) & 1u);
        if (++m_iBits == 8)
        {
            UINT8 byte = static_cast<UINT8>(m_uiByte);
            // The write stands before the flag in the condition, so later bytes are still
            // attempted after a failure while the flag stays false.
            m_fGood = m_stream.write(&byte, 1) && m_fGood;
            m_uiByte = 0;
            m_iBits = 0;
        }
    }
}

bool srHuffman::BitOStream::flush()
{
    // With 3 bits pending, 5 zero bits complete the byte and putBits writes it. A second flush in
    // a row finds nothing pending and adds no byte.
    if (m_iBits > 0)
        putBits(0, 8 - m_iBits);
    return m_fGood;
}

srHuffman::BitIStream::BitIStream(srBinIStream& stream) : m_stream(stream) {}

bool srHuffman::BitIStream::fill()
{
    UINT8 byte = 0;
    if (m_stream.read(&byte, 1) != 1)
        return false;
    m_uiByte = byte;
    m_iBits = 8;
    return true;
}

bool srHuffman::BitIStream::getBits(INT32 count, UINT32& value)
{
    value = 0;
    for (INT32 i = 0; i < count; ++i)
    {
        // A new byte is fetched only when a bit of it is needed, so the stream is never read past
        // the byte in use.
        if (m_iBits == 0 && !fill())
            return false;
        --m_iBits;
        value = (value << 1) | ((m_uiByte >> m_iBits) & 1u);
    }
    return true;
}

INT64 srHuffman::BitIStream::getBitsLeft()
{
    // Whole unread bytes plus the rest of the current one: 5 bytes and 3 pending bits make 43.
    INT64 bytes = m_stream.getSize() - m_stream.tell();
    return (bytes > 0 ? bytes * 8 : 0) + m_iBits;
}

// ---------------------------------------------------------------------------
// Sampler

void srHuffman::Sampler::sample(UINT32 symbol, UINT64 count)
{
    if (count == 0)
        return;
    // Runs of one symbol are common (cleared words); they add to the last entry.
    if (!m_counts.empty() && m_counts.back().first == symbol)
        m_counts.back().second += count;
    else
    {
        // An equal symbol was merged above, so while the flag holds the list is strictly
        // increasing and free of duplicates.
        if (!m_counts.empty() && m_counts.back().first > symbol)
            m_fSorted = false;
        m_counts.push_back({symbol, count});
        // Mixed symbols would keep one entry a sample; merging now and then
        // keeps the list near one entry a distinct symbol.
        if (!m_fSorted && m_counts.size() >= 2 * m_uiMerged + 1024)
        {
            // Called for its side effect of sorting and merging the list in place. If 1000
            // distinct symbols remain, the next merge waits for at least 3024 entries, which keeps
            // the sorting cost low per sample.
            getCounts();
            m_uiMerged = m_counts.size();
        }
    }
    m_uiTotal += count;
}

const std::vector<std::pair<UINT32, UINT64>>& srHuffman::Sampler::getCounts() const
{
    if (!m_fSorted)
    {
        std::sort(m_counts.begin(), m_counts.end());
        size_t out = 0;
        for (size_t i = 0; i < m_counts.size(); ++i)
        {
            // Merges within the same vector; this works because the write position never passes
            // the read position.
            if (out > 0 && m_counts[out - 1].first == m_counts[i].first)
                m_counts[out - 1].second += m_counts[i].second;
            else
                m_counts[out++] = m_counts[i];
        }
        m_counts.resize(out);
        m_fSorted = true;
    }
    return m_counts;
}

// ---------------------------------------------------------------------------
// Compressor

srHuffman::Compressor::Compressor(const Sampler& sampler)
{
    std::vector<UINT32> symbols;
    std::vector<UINT64> weights;
    for (auto& [symbol, count] : sampler.getCounts())
    {
        symbols.push_back(symbol);
        weights.push_back(count);
    }
    std::vector<UINT32> lengths = CodeLengths(weights);
    for (size_t i = 0; i < symbols.size(); ++i)
        m_table.push_back({symbols[i], lengths[i], 0});
    std::sort(m_table.begin(), m_table.end(),
              [](const Entry& a, const Entry& b)
              { return a.length != b.length ? a.length < b.length : a.symbol < b.symbol; });
    UINT32 code = 0, previous = 0;
    for (size_t i = 0; i < m_table.size(); ++i)
    {
        Entry& e = m_table[i];
        // Lengths 1, 2, 2 give codes 0, 10, 11 in binary: 0 plus 1 shifted once is 10, and plus 1
        // without a shift is 11.
        if (i > 0)
            code = (code + 1) << (e.length - previous);
        else
            code = 0;
        e.code = code;
        previous = e.length;
        m_uiMaxLength = std::max(m_uiMaxLength, e.length);
    }
    // The table has to stay in canonical order for storing, so lookup by symbol uses a separate
    // sorted list of indexes.
    m_bySymbol.resize(m_table.size());
    for (size_t i = 0; i < m_table.size(); ++i)
        m_bySymbol[i] = i;
    std::sort(m_bySymbol.begin(), m_bySymbol.end(),
              [this](size_t a, size_t b) { return m_table[a].symbol < m_table[b].symbol; });
}

// Writes the entries only; the caller puts the two header values and the data count in front, in
// the order the Decompressor reads them.
void srHuffman::Compressor::storeSymbolTable(BitOStream& stream) const
{
    for (const Entry& e : m_table)
    {
        stream.putBits(e.symbol, 32);
        stream.putBits(e.length, LENGTH_BITS);
    }
}

bool srHuffman::Compressor::getCode(UINT32 symbol, UINT32& bits, INT32& length) const
{
    auto it =
        std::lower_bound(m_bySymbol.begin(), m_bySymbol.end(), symbol,
                         [this](size_t index, UINT32 s) { return m_table[index].symbol < s; });
    if (it == m_bySymbol.end() || m_table[*it].symbol != symbol)
        return false;
    bits = m_table[*it].code;
    length = static_cast<INT32>(m_table[*it].length);
    return true;
}

bool srHuffman::Compressor::compressSymbol(BitOStream& stream, UINT32 symbol) const
{
    UINT32 bits = 0;
    INT32 length = 0;
    // An unsampled symbol writes no bits. A false result can also come from an earlier failed
    // write, since the stream's flag is sticky.
    if (!getCode(symbol, bits, length))
        return false;
    stream.putBits(bits, length);
    return stream.isGood();
}

// ---------------------------------------------------------------------------
// Decompressor

srHuffman::Decompressor::Decompressor(BitIStream& stream) : m_stream(stream)
{
    // The valid flag is set only at the very end, so each early return leaves the object invalid.
    // The data count may already be filled in by then, so check isValid before using it.
    UINT32 entries = 0, maxLength = 0;
    if (!stream.getBits(32, entries) || !stream.getBits(LENGTH_BITS, maxLength) ||
        !stream.getBits(32, m_uiDataCount))
        return;
    if (maxLength > MAX_CODE_LENGTH || (entries == 0) != (maxLength == 0))
        return;
    // Done before the reserve, so a damaged entry count can't request more memory than the
    // remaining data could justify.
    if (static_cast<INT64>(entries) * TABLE_ENTRY_BITS > stream.getBitsLeft())
        return;
    m_uiMaxLength = maxLength;

    std::vector<std::pair<UINT32, UINT32>> table; // length, symbol
    table.reserve(entries);
    for (UINT32 i = 0; i < entries; ++i)
    {
        UINT32 symbol = 0, length = 0;
        if (!stream.getBits(32, symbol) || !stream.getBits(LENGTH_BITS, length))
            return;
        if (length == 0 || length > maxLength)
            return;
        table.push_back({length, symbol});
    }
    // The stored order must be the canonical one, which also rules out duplicates.
    for (size_t i = 1; i < table.size(); ++i)
        if (!(table[i - 1] < table[i]))
            return;
    // Kraft sum in units of 2^-32: above 1 means no prefix code has these lengths.
    UINT64 kraft = 0;
    // Lengths 1, 2, 2 add 2^31 + 2^30 + 2^30 = 2^32, exactly full. A smaller sum is accepted, as a
    // table of one symbol with a one-bit code needs.
    for (auto& entry : table)
        kraft += UINT64(1) << (MAX_CODE_LENGTH - entry.first);
    if (kraft > (UINT64(1) << MAX_CODE_LENGTH))
        return;
    // Every symbol takes at least one bit.
    if (m_uiDataCount > 0 &&
        (entries == 0 || static_cast<INT64>(m_uiDataCount) > stream.getBitsLeft()))
        return;

    m_firstCode.assign(maxLength + 2, 0);
    m_count.assign(maxLength + 2, 0);
    m_firstIndex.assign(maxLength + 2, 0);
    for (auto& entry : table)
    {
        ++m_count[entry.first];
        m_symbols.push_back(entry.second);
    }
    // Repeats the Compressor's numbering per length instead of per symbol. One code of length 1
    // and two of length 2 give first codes 0 and 2, and first indexes 0 and 1.
    UINT32 code = 0, index = 0;
    for (UINT32 length = 1; length <= maxLength; ++length)
    {
        m_firstCode[length] = code;
        m_firstIndex[length] = index;
        code = (code + m_count[length]) << 1;
        index += m_count[length];
    }
    m_fValid = true;
}

bool srHuffman::Decompressor::decompressSymbol(UINT32& symbol)
{
    symbol = 0;
    if (!m_fValid)
        return false;
    UINT32 code = 0;
    for (UINT32 length = 1; length <= m_uiMaxLength; ++length)
    {
        UINT32 bit = 0;
        if (!m_stream.getBits(1, bit))
            break;
        code = (code << 1) | bit;
        // The first test keeps the unsigned subtraction from wrapping. With the lengths 1, 2, 2,
        // bits 11 fail at length 1 (1 is not below the count 1), then at length 2 give offset 1
        // and table index 2.
        if (code >= m_firstCode[length] && code - m_firstCode[length] < m_count[length])
        {
            symbol = m_symbols[m_firstIndex[length] + code - m_firstCode[length]];
            return true;
        }
    }
    // After a failure the position between codes is lost, so all later calls fail too.
    m_fValid = false;
    return false;
}

UINT32 srHuffman::Decompressor::decompressSymbol()
{
    // A coded symbol 0 looks the same as a failure here; isValid tells them apart.
    UINT32 symbol = 0;
    decompressSymbol(symbol);
    return symbol;
}
