/* 120 bytes of C. */
int main(void) { return 0; }
filler line to reach the stated size
...............................
