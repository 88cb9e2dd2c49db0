/* Seeds the enumeration reader with hex, implicit and back-referenced values plus a forward
   declaration. */
enum e : unsigned int { A = 0x10, B, C = A, };
enum f;
