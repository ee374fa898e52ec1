// The pools of the pooled engine objects, sized for a long document before the first one
// is opened.

#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/ObjectPool.h"
#include "engine/model/Paragraph.h"

namespace vel {

void CreateObjectPools() {
    TObjectPool<TLine>::Instance().Create(32768);
    TObjectPool<TPar>::Instance().Create(32768);
    TObjectPool<TCompoundFragment>::Instance().Create(16384);
    TObjectPool<TBox>::Instance().Create(16384);
    TObjectPool<TCellBox>::Instance().Create(4096);
    TObjectPool<TTableBox>::Instance().Create(32);
    TObjectPool<TPage>::Instance().Create(512);
}

} // namespace vel
