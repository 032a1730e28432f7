#pragma once
// What the process costs the machine, from the kernel's own counts.
namespace wtp1::soak {

double cpuSeconds();
long peakResidentKb();
long residentKb();
// Host file descriptors open in this process.
int openFileCount();

}  // namespace wtp1::soak
