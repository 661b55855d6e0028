/*
 * Releases a stale segment before creating its own, lest a leftover pass for a running product.
 */
#include "install/RunningProbe.h"

#include "globalinclude.h"
#include "platform/Platform.h"

RunningProbe::RunningProbe()
    : m_segment(Product::Name)
{
    Platform::releaseStaleSharedMemory(Product::Name);
    m_created = m_segment.create(1, QSharedMemory::ReadWrite);
}
