local broken = ;
