#pragma once
// The product's mark, finished and at rest (all strokes drawn, no light sweep), at a given size.
#include "kit/icons/brand_mark.h"

namespace kv {

class BrandLogo : public BrandMark {
    Q_OBJECT
public:
    explicit BrandLogo(int size, QWidget* parent = nullptr) : BrandMark(size, parent)
    {
        setState(BrandMarkState{1.0, 1.0, 1.0, 0.0});
    }
};

} // namespace kv
