#pragma once
// A set of small integers 0 .. n.

#include "platform/Types.h"

#include <vector>

class BitArray
{
  public:
    explicit BitArray(UINT32 uiNumBits);
    bool TestAndSet(UINT32 uiBit);
    bool Test(UINT32 uiBit) const;
    void ClearAll();
    UINT32 NumBits() const { return ulNumBits; }

  private:
    std::vector<UINT32> m_words;
    UINT32 ulNumBits = 0;
};
