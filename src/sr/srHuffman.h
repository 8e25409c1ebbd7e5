#pragma once
// A Huffman coder for streams of 32-bit symbols, with the bit streams it
// writes to and reads from.
//
// Layout that a compressed block takes when written in the usual order:
//   header value 32   32 bits  number of entries in the symbol table
//   header value 6     6 bits  longest code length (0 for an empty table, else 1 to 32)
//   data count        32 bits  number of coded symbols that follow the table
//   symbol table      per entry: the symbol (32 bits) and its code length (6 bits),
//                     in increasing order of length, then of symbol
//   codes             each symbol's canonical code, most significant bit first
// Codes are canonical: within the table order, each code is the previous one
// plus 1, shifted left when the length grows. A table of one symbol gives it a
// one-bit code. Bits fill each byte from its top bit down; the last byte is
// padded with zeros.
//
// The decompressor checks what it reads (table size against the data left,
// lengths, duplicate symbols, a code set that is over-full) and reports a
// damaged block through isValid and the results of decompressSymbol.

#include "sr/srTypes.h"

#include <utility>
#include <vector>

class srBinIStream;
class srBinOStream;

class srHuffman
{
  public:
    class BitOStream
    {
      public:
        explicit BitOStream(srBinOStream& stream);
        ~BitOStream(); // flushes
        BitOStream(const BitOStream&) = delete;
        BitOStream& operator=(const BitOStream&) = delete;
        // Writes the low count bits of the value (count 0 to 32), top bit first.
        void putBits(UINT32 value, INT32 count);
        // Writes the byte begun; true when every write so far succeeded.
        bool flush();
        bool isGood() const { return m_fGood; }

      private:
        srBinOStream& m_stream;
        UINT32 m_uiByte = 0;
        INT32 m_iBits = 0;
        bool m_fGood = true;
    };

    class BitIStream
    {
      public:
        explicit BitIStream(srBinIStream& stream);
        BitIStream(const BitIStream&) = delete;
        BitIStream& operator=(const BitIStream&) = delete;
        // Reads count bits (0 to 32); false when the stream runs out.
        bool getBits(INT32 count, UINT32& value);
        // Bits that remain to be read.
        INT64 getBitsLeft();

      private:
        bool fill();
        srBinIStream& m_stream;
        UINT32 m_uiByte = 0;
        INT32 m_iBits = 0;
    };

    // Counts the symbols of the data to be coded.
    class Sampler
    {
      public:
        void sample(UINT32 symbol) { sample(symbol, 1); }
        // Counts a symbol as if it had been sampled count times.
        void sample(UINT32 symbol, UINT64 count);
        UINT64 getSampleCount() const { return m_uiTotal; }
        // Symbols in increasing order with their counts.
        const std::vector<std::pair<UINT32, UINT64>>& getCounts() const;

      private:
        mutable std::vector<std::pair<UINT32, UINT64>> m_counts;
        mutable bool m_fSorted = true;
        size_t m_uiMerged = 0;
        UINT64 m_uiTotal = 0;
    };

    class Compressor
    {
      public:
        explicit Compressor(const Sampler& sampler);
        UINT32 getHeaderValue32() const { return static_cast<UINT32>(m_table.size()); }
        UINT32 getHeaderValue6() const { return m_uiMaxLength; }
        void storeSymbolTable(BitOStream& stream) const;
        // The code of a sampled symbol; false for a symbol that was not sampled.
        bool getCode(UINT32 symbol, UINT32& bits, INT32& length) const;
        bool compressSymbol(BitOStream& stream, UINT32 symbol) const;

      private:
        struct Entry
        {
            UINT32 symbol;
            UINT32 length;
            UINT32 code;
        };
        std::vector<Entry> m_table;     // canonical order
        std::vector<size_t> m_bySymbol; // table indexes sorted by symbol
        UINT32 m_uiMaxLength = 0;
    };

    class Decompressor
    {
      public:
        // Reads the two header values, the data count and the symbol table.
        explicit Decompressor(BitIStream& stream);
        bool isValid() const { return m_fValid; }
        UINT32 getDataCount() const { return m_uiDataCount; }
        // The next symbol; false (and the decompressor invalid) on damaged data.
        bool decompressSymbol(UINT32& symbol);
        // The same, with 0 for a failure.
        UINT32 decompressSymbol();

      private:
        BitIStream& m_stream;
        bool m_fValid = false;
        UINT32 m_uiDataCount = 0;
        UINT32 m_uiMaxLength = 0;
        std::vector<UINT32> m_symbols;   // canonical order
        std::vector<UINT32> m_firstCode; // per length
        std::vector<UINT32> m_count;     // per length
        std::vector<UINT32> m_firstIndex;
    };
};
