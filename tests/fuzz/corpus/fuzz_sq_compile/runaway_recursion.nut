// Unbounded recursion is a clear error, not a crash.
function down(n) { return down(n + 1); }
down(0);
