// A UTF-8 byte-order mark before the script is skipped; UTF-8 text passes through.
print("héllo " + "€".len() + "\n");
