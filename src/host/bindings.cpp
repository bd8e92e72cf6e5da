/*
 * Counts each traced object as one unit of finished work.
 */
#include "host/bindings.h"

namespace velm {

bool CommonTrace(gmMachine*, gmUserObject*, gmGarbageCollector*, int, int& workDone) {
    workDone = 1;
    return true;
}

}  // namespace velm
